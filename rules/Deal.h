// Numbered deals: a deal number fixes every tile a board is dealt, on every machine and in every
// build, so that a player can retry a board or give its number to someone else. The tiles come
// from a generator of the game's own (splitmix64), never from the C library's.
#pragma once

#include <cstdint>
#include <vector>

namespace rules {

class Deal {
public:
    // Deal numbers a player sees and types: 1 to 999 999 999 (nine digits at most).
    static constexpr std::uint32_t kFirst = 1;
    static constexpr std::uint32_t kLast = 999'999'999;
    static constexpr bool valid(std::int64_t number) { return number >= kFirst && number <= kLast; }
    // The colours a board is dealt in unless told otherwise.
    static constexpr int kColours = 5;

    // The tiles of deal `number`, in part `part` (the level mode deals part level − 1 for each
    // level; the classic and survival modes deal part 0, so one number is one board in both), with
    // the first `drawn` tiles already dealt.
    // Number 0 is no deal a player can name (a board restored from a store that kept no number);
    // it still deals tiles.
    explicit Deal(std::uint32_t number = 0, std::uint32_t part = 0, std::uint32_t drawn = 0);

    // The colour of the next tile dealt, 0 to colours − 1 (a board of fewer colours than the five
    // takes the same draws, scaled to its count).
    int nextKind(int colours = kColours);

    std::uint32_t number() const { return number_; }
    std::uint32_t part() const { return part_; }
    // How many tiles this deal has given so far (to continue it after a restart).
    std::uint32_t drawn() const { return drawn_; }

    // The board a deal starts with: rows × cols colours, row-major with row 0 (the bottom row)
    // first, in the order the board is dealt.
    static std::vector<std::int32_t> board(std::uint32_t number, std::uint32_t part, int rows, int cols,
                                           int colours = kColours);

    // A deal number (kFirst to kLast) made of a 31-bit random value, as the game's generator gives.
    static std::uint32_t fromRandom(std::uint32_t random31);
    // The deal number of a day (days since 1970-01-01, UTC): one deal a day, the same for every
    // player, known without asking a server.
    static std::uint32_t ofDay(std::int64_t daysSinceEpoch);

private:
    std::uint64_t state_;
    std::uint32_t number_, part_, drawn_ = 0;
};

}  // namespace rules
