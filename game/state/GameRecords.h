// The high-score tables and statistics of the three modes, kept in the settings store: per mode
// the ten best results (score, date, deal number and, in the level mode, the level reached) and
// the games played, their total and best score and the longest run of levels passed. Each mode
// is one byte record of little-endian 32-bit integers ("casualscores", "classicscores",
// "survivescores"); a store without them has empty tables.
#pragma once

#include <array>
#include <cstdint>

// One result in a table.
struct ScoreEntry {
    std::int32_t score = 0;
    std::int32_t date = 0;   // local date as YYYYMMDD
    std::int32_t deal = 0;   // the deal number, 0 when none was known
    std::int32_t level = 0;  // the level reached (level mode), else 0
    bool operator==(const ScoreEntry&) const = default;
};

struct ModeRecords {
    static constexpr int kTableSize = 10;
    std::int32_t count = 0;  // entries in `best`, best first
    std::int32_t played = 0;
    std::int64_t totalScore = 0;
    std::int32_t bestScore = 0;
    std::int32_t longestRun = 0;  // most levels passed in one game (level mode)
    std::array<ScoreEntry, kTableSize> best{};

    double averageScore() const { return played > 0 ? static_cast<double>(totalScore) / played : 0.0; }
};

class GameRecords {
public:
    // The records of mode 0 (level), 1 (classic) or 2 (survival); empty ones for any other mode
    // or when the store has none. A damaged record is read as far as it makes sense: counts are
    // kept in range, negative figures are dropped and the table is put in order.
    static ModeRecords load(int mode);
    // Counts a finished game and enters it in the table when it is among the ten best (a tie
    // ranks below the results already there). Saves, and returns its place (1 to 10), or 0 when
    // it is not in the table.
    static int record(int mode, std::int32_t score, std::uint32_t deal, std::int32_t levelReached);
    // The store key of a mode's record, or null for an unknown mode.
    static const char* key(int mode);
};
