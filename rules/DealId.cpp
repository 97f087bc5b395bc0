// Reading and writing deal ids, and the daily deal.
#include "rules/DealId.h"

#include <chrono>
#include <cstdio>

#include "rules/Board.h"
#include "rules/Deal.h"

namespace rules {

namespace {

// Reads a run of at most `maxDigits` digits at `pos` into `value`; false when there is none or it
// is longer.
bool readNumber(std::string_view text, std::size_t& pos, int maxDigits, std::uint64_t& value) {
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // The length is tested before the digit is added, so with ten digits the value stops at 9
        // 999 999 999 and cannot overflow 64 bits. An eleventh digit gives false.
        if (static_cast<int>(pos - start) == maxDigits) return false;
        value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        ++pos;
    }
    // At least one digit must have been read. `pos` now stands on the first character that is no
    // digit, or at the end, and the caller checks what that character is.
    return pos > start;
}

DealIdParse refuse(std::string error) { return DealIdParse{std::nullopt, std::move(error)}; }

}  // namespace

std::string DealId::text() const {
    // Appended piece by piece (GCC 12 at -O3 warns wrongly about a chain of + on strings here).
    std::string out = std::to_string(version);
    out += '-';
    out += std::to_string(number);
    // Size and colours are written together or not at all: a 14 by 12 board that differs only in
    // having 4 colours still gives "1-123-14x12-4".
    if (!classicBoard()) {
        out += '-';
        out += std::to_string(rows);
        out += 'x';
        out += std::to_string(cols);
        out += '-';
        out += std::to_string(colours);
    }
    return out;
}

DealIdParse parseDealId(std::string_view text) {
    const std::string_view wanted = "a deal id is a number, or VERSION-NUMBER with an optional -ROWSxCOLS-COLOURS";
    if (text.empty()) return refuse("the deal id is empty");
    // The longest text the shape below allows has 32 characters (10 + 1 + 10 + 1 + 3 + 1 + 3 + 1 +
    // 2), so this limit refuses no readable id.
    if (text.size() > 40) return refuse("the deal id is too long");
    std::size_t pos = 0;
    std::uint64_t first = 0;
    // Ten digits at most: enough to see that a number is out of range without overflowing.
    if (!readNumber(text, pos, 10, first)) return refuse(std::string(wanted));
    DealId id;
    // The first run of digits is taken as the deal number until a '-' after it shows that it was
    // the version.
    std::uint64_t number = first;
    if (pos < text.size()) {
        if (text[pos] != '-') return refuse(std::string(wanted));
        ++pos;
        // The version is checked before the rest is read, so an id of another version gets this
        // message even when its tail has a shape unknown here.
        if (first != static_cast<std::uint64_t>(DealId::kCurrentVersion)) {
            return refuse("deal id version " + std::to_string(first) + " is unknown to this build (it knows version " +
                          std::to_string(DealId::kCurrentVersion) + ")");
        }
        if (!readNumber(text, pos, 10, number)) return refuse(std::string(wanted));
        if (pos < text.size()) {
            std::uint64_t rows = 0, cols = 0, colours = 0;
            // The order of the tests matters: each separator is checked, after the test for the
            // end of the text, before `++pos` steps over it. In "1-123-20x15-4" this reads 20, 15
            // and 4, and the last test refuses anything that follows.
            if (text[pos] != '-' || !readNumber(text, ++pos, 3, rows) || pos >= text.size() || text[pos] != 'x' ||
                !readNumber(text, ++pos, 3, cols) || pos >= text.size() || text[pos] != '-' ||
                !readNumber(text, ++pos, 2, colours) || pos != text.size()) {
                return refuse(std::string(wanted));
            }
            if (rows < 2 || rows > static_cast<std::uint64_t>(kMaxRows) || cols < 2 || cols > static_cast<std::uint64_t>(kMaxCols)) {
                return refuse("a board of " + std::to_string(rows) + "x" + std::to_string(cols) +
                              " is not one this build can deal (2 to " + std::to_string(kMaxRows) + " rows, 2 to " +
                              std::to_string(kMaxCols) + " columns)");
            }
            if (colours < 2 || colours > static_cast<std::uint64_t>(kColourCount)) {
                return refuse("a board of " + std::to_string(colours) + " colours is not one this build can deal (2 to " +
                              std::to_string(kColourCount) + ")");
            }
            // A classic board written out in full gives the same DealId as the short form, so
            // "1-123-14x12-5" is written back by text() as "1-123".
            id.rows = static_cast<int>(rows);
            id.cols = static_cast<int>(cols);
            id.colours = static_cast<int>(colours);
        }
    }
    // Both forms of the id end here. The check comes before the cast to 32 bits, which a ten-digit
    // number might not survive.
    if (!Deal::valid(static_cast<std::int64_t>(number))) {
        return refuse("deal number " + std::to_string(number) + " is out of range (1 to " + std::to_string(Deal::kLast) + ")");
    }
    id.number = static_cast<std::uint32_t>(number);
    return DealIdParse{id, {}};
}

DealId dailyDeal(std::int64_t daysSinceEpoch) {
    DealId id;
    id.number = Deal::ofDay(daysSinceEpoch);
    return id;
}

// 1970-01-01 is day 0 and earlier dates are negative. A day past the end of its month runs on into
// the next one, so 2027-02-29 counts as 2027-03-01; the month itself must be 1 to 12.
std::int64_t daysFromCivil(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}}.time_since_epoch().count();
}

std::string civilDateText(std::int64_t daysSinceEpoch) {
    using namespace std::chrono;
    const year_month_day date{sys_days{days{daysSinceEpoch}}};
    // A date with a four-digit year takes ten characters and the closing zero.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    return text;
}

}  // namespace rules
