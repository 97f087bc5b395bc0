// The daily deal in the classic mode: today's deal (UTC) is dealt, a finished daily game counts
// for the streak once a day and says so on the result screen, with the undo mark when a move was
// undone; the result to share is plain text.
#include <gtest/gtest.h>

#include "engine/core/Services.h"
#include "game/state/DailyRecord.h"
#include "tests/game/modes/ModeFixture.h"

namespace gf::test {
namespace {

class DailyDealTest : public ModeTest {
protected:
    ~DailyDealTest() override { Clock::clearFixedDate(); }
    // Plays today's daily deal to its end on a small board: one burst of two, then the bonus.
    ResultDialog* finishDaily(bool undoFirst) {
        Profile::requestedDeal = DailyRecord::todaysDeal().number;
        ClassicModeLayer* layer = openClassic();
        if (!layer) return nullptr;
        EXPECT_EQ(layer->deal().number(), DailyRecord::todaysDeal().number);
        if (undoFirst) {
            // A burst that leaves a move, taken back.
            BoardFixture::setBoard(layer, {"0.", "33", "11"});
            tapCell(layer, 0, 0);
            EXPECT_TRUE(settleBoard(layer));
            press(layer, "btn_undo");
        }
        BoardFixture::setBoard(layer, {"012", "33."});
        tapCell(layer, 0, 0);
        if (!h.until([this] { return find<ResultDialog>() != nullptr; }, 12)) return nullptr;
        settle();
        return find<ResultDialog>();
    }
};

TEST_F(DailyDealTest, StreaksCountDaysInARowAndTheFirstGameOfADay) {
    struct Step {
        LocalDate day;
        int score;
        int streak, best, dayScore;
    };
    const Step steps[] = {
        {{2027, 3, 1}, 500, 1, 1, 500},
        {{2027, 3, 1}, 900, 1, 1, 500},  // a second game the same day changes nothing
        {{2027, 3, 2}, 700, 2, 2, 700},
        {{2027, 3, 3}, 100, 3, 3, 100},
        {{2027, 3, 5}, 800, 1, 3, 800},  // a day missed starts again
        {{2027, 12, 31}, 10, 1, 3, 10},
        {{2028, 1, 1}, 20, 2, 3, 20},  // across the year's end
    };
    for (const Step& step : steps) {
        Clock::setFixedDate(step.day);
        const DailyResult r = DailyRecord::finish(step.score, false);
        EXPECT_EQ(r.streak, step.streak) << step.day.month << "-" << step.day.day;
        EXPECT_EQ(r.bestStreak, step.best);
        EXPECT_EQ(DailyRecord::load().score, step.dayScore);
        EXPECT_EQ(DailyRecord::currentStreak(), step.streak);
    }
    // The streak holds through the next day (it can still go on), and is gone the day after.
    Clock::setFixedDate({2028, 1, 2});
    EXPECT_EQ(DailyRecord::currentStreak(), 2);
    Clock::setFixedDate({2028, 1, 3});
    EXPECT_EQ(DailyRecord::currentStreak(), 0);
    EXPECT_EQ(DailyRecord::load().bestStreak, 3);
}

TEST_F(DailyDealTest, TheDealIsTheSameForTheDayWhateverTheMachine) {
    Clock::setFixedDate({2027, 1, 2});
    EXPECT_EQ(DailyRecord::todaysDeal().text(), "1-632142907");
    EXPECT_TRUE(DailyRecord::isTodaysDeal(632142907));
    Clock::setFixedDate({2027, 1, 3});
    EXPECT_FALSE(DailyRecord::isTodaysDeal(632142907));
}

TEST_F(DailyDealTest, AFinishedDailyGameCountsAndItsResultSaysSoWithTheUndoMark) {
    for (bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "with undo" : "without undo");
        Clock::setFixedDate(undo ? LocalDate{2027, 3, 21} : LocalDate{2027, 3, 20});
        ResultDialog* result = finishDaily(undo);
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(Profile::lastGame.daily);
        EXPECT_EQ(Profile::lastGame.usedUndo, undo);
        const DailyResult day = DailyRecord::load();
        EXPECT_EQ(day.score, 1840);
        EXPECT_EQ(day.undo, undo);
        EXPECT_EQ(day.streak, undo ? 2 : 1);
        EXPECT_EQ(label(result, "dealnumber"), std::string(undo ? "DAILY 2027-03-21  STREAK 2  (UNDO)" : "DAILY 2027-03-20  STREAK 1"));
        const std::string text = result->shareText();
        EXPECT_EQ(text.rfind(undo ? "glimmerFold daily 2027-03-21: 1840" : "glimmerFold daily 2027-03-20: 1840", 0), 0u) << text;
        EXPECT_EQ(text.find("played with undo") != std::string::npos, undo) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos);
    }
}

TEST_F(DailyDealTest, AnotherDealIsNoDailyGame) {
    Clock::setFixedDate({2027, 3, 20});
    Profile::requestedDeal = DailyRecord::todaysDeal().number + 1;
    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    BoardFixture::setBoard(layer, {"012", "33."});
    tapCell(layer, 0, 0);
    ASSERT_TRUE(h.until([this] { return find<ResultDialog>() != nullptr; }, 12));
    settle();
    EXPECT_FALSE(Profile::lastGame.daily);
    EXPECT_EQ(DailyRecord::load().day, -1);
    EXPECT_EQ(label(find<ResultDialog>(), "dealnumber"), "DEAL 1-" + std::to_string(DailyRecord::todaysDeal().number + 1));
}

TEST(DailyShareText, IsOneLineOfDateScoreAndPar) {
    struct Case {
        int par;
        bool undo;
        const char* text;
    };
    const Case cases[] = {
        {8020, false, "glimmerFold daily 2027-01-02: 7175 (par 8020)"},
        {0, false, "glimmerFold daily 2027-01-02: 7175"},
        {8020, true, "glimmerFold daily 2027-01-02: 7175 (par 8020), played with undo"},
    };
    for (const Case& c : cases) EXPECT_EQ(DailyRecord::shareText(rules::daysFromCivil(2027, 1, 2), 7175, c.par, c.undo), c.text);
}

}  // namespace
}  // namespace gf::test
