// The daily deal as the player has played it: the last day a daily game was finished, the days
// in a row ending there (the streak) and the longest such run, that day's score, and whether it
// was played with undo (then it is marked so and not sent to the leaderboard). Kept in the
// settings store: "dailyday" (days since 1970-01-01, UTC), "dailystreak", "dailybeststreak",
// "dailyscore", "dailyundo"; "classicundo" is 1 while the classic board in play has had a move
// undone.
#pragma once

#include <cstdint>
#include <string>

#include "rules/DealId.h"

struct DailyResult {
    std::int64_t day = -1;  // days since 1970-01-01; -1 when no daily game was ever finished
    int streak = 0;
    int bestStreak = 0;
    int score = 0;
    bool undo = false;
};

class DailyRecord {
public:
    // Today (UTC, through the engine's clock, so that --date fixes it) and its deal.
    static std::int64_t today();
    static rules::DealId todaysDeal();
    static bool isTodaysDeal(std::uint32_t dealNumber);

    static DailyResult load();
    // The streak as it stands today: the stored one while the last daily game was today or
    // yesterday, else 0.
    static int currentStreak();
    // A daily game finished today with `score`: the first of the day counts for the streak and is
    // kept as the day's result; later ones change nothing. Returns the day's result.
    static DailyResult finish(int score, bool usedUndo);

    // The mark of undo on the classic board in play.
    static void setClassicUndo(bool used);
    static bool classicUndo();

    // The result to share, in plain text: the date, the score and the par (when known), and the
    // undo mark, e.g. "glimmerFold daily 2027-01-02: 7175 (par 8020)".
    static std::string shareText(std::int64_t day, int score, int par, bool usedUndo);
};
