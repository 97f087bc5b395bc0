// A deal id: the text a player shares so that a friend gets the same board. It names the board
// generator's version with the deal number, so that a link made today never means another board
// after the generator changes, and the board's size and colours when they are not the classic
// board's:
//   "1-123456789"        version 1, deal 123456789, the classic board (14 rows of 12, 5 colours)
//   "1-123-20x15-4"      version 1, deal 123, 20 rows of 15 columns, 4 colours
//   "123456789"          a bare number: version 1 on the classic board (what the game showed before)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rules {

struct DealId {
    // The one board generator this build has (rules::Deal). A new generator takes the next number
    // and the old one stays, so that every link made before still deals its board.
    static constexpr int kCurrentVersion = 1;
    // The classic board.
    static constexpr int kClassicRows = 14, kClassicCols = 12, kClassicColours = 5;

    int version = kCurrentVersion;
    std::uint32_t number = 0;  // rules::Deal::kFirst to kLast
    int rows = kClassicRows, cols = kClassicCols, colours = kClassicColours;

    // Whether the board is the classic one (the id then carries no size and colours).
    bool classicBoard() const { return rows == kClassicRows && cols == kClassicCols && colours == kClassicColours; }
    // The id in its one written form: no leading zeros, no size and colours for the classic board.
    std::string text() const;

    friend bool operator==(const DealId&, const DealId&) = default;
};

// The result of reading a deal id: the id, or one line saying what is wrong with the text.
struct DealIdParse {
    std::optional<DealId> id;
    std::string error;
};

// Reads a deal id as written above. Refused: anything but digits, '-' and 'x' in that shape, a
// number outside rules::Deal's range, a size the board cannot hold, fewer than 2 or more than 5
// colours, and a version this build does not know (with a message that says so).
DealIdParse parseDealId(std::string_view text);

// The daily deal: one classic deal a UTC day, the same for every player, from the day's date
// (days since 1970-01-01) alone.
DealId dailyDeal(std::int64_t daysSinceEpoch);
// The day number of a calendar date (proleptic Gregorian), and back.
std::int64_t daysFromCivil(int year, unsigned month, unsigned day);
// "2027-01-02" for day 20820.
std::string civilDateText(std::int64_t daysSinceEpoch);

}  // namespace rules
