// Numbered deals on the classic and survival boards: a new board is the deal of its number, the
// number asked for is dealt once, a saved board keeps its deal (and the survival mode its place
// in it), and the result dialog shows the number.
#include <gtest/gtest.h>

#include "rules/Deal.h"
#include "game/state/GameRecords.h"
#include "tests/game/modes/ModeFixture.h"

namespace gf::test {
namespace {

class NumberedDealTest : public ModeTest {
protected:
    static std::vector<std::int32_t> kinds(const BoardLayer* layer) {
        std::vector<std::int32_t> cells;
        for (TileSprite* t : layer->matrix) cells.push_back(t ? t->getImgIndex() : -1);
        return cells;
    }
    int storedInt(const char* key) { return h.store.getInt(key, -1); }
};

TEST_F(NumberedDealTest, ANewBoardIsTheDealOfItsNumberAndTheNumberAskedForIsDealtOnce) {
    Profile::requestedDeal = 123456789;
    for (bool survival : {false, true}) {
        SCOPED_TRACE(survival ? "survival" : "classic");
        BoardLayer* layer = survival ? static_cast<BoardLayer*>(openSurvive()) : openClassic();
        ASSERT_NE(layer, nullptr);
        // Classic first takes the number asked for; the survival board then gets a random one.
        const std::uint32_t number = layer->deal().number();
        if (!survival) {
            EXPECT_EQ(number, 123456789u);
        }
        EXPECT_TRUE(rules::Deal::valid(number));
        EXPECT_EQ(kinds(layer), rules::Deal::board(number, 0, 14, 12));
        EXPECT_EQ(storedInt(survival ? "survivedeal" : "classicdeal"), static_cast<int>(number));
    }
    EXPECT_EQ(Profile::requestedDeal, 0u);
    EXPECT_NE(find<SurvivalModeLayer>()->deal().number(), 123456789u);
}

TEST_F(NumberedDealTest, ASavedBoardKeepsItsDealAndTheSurvivalModeItsPlaceInIt) {
    Profile::requestedDeal = 42;
    SurvivalModeLayer* layer = openSurvive();
    ASSERT_NE(layer, nullptr);
    // No move left on a board with room: the tiles turn to stone and new ones drop in, drawn
    // from the deal after the 168 of the first board.
    BoardFixture::setBoard(layer, {"01", "23"});
    ASSERT_TRUE(h.until([layer] { return BoardFixture::tileCount(layer) == 168; }, 5));
    ASSERT_TRUE(settleBoard(layer));
    EXPECT_EQ(layer->deal().drawn(), 168u + 164u);
    const std::vector<std::int32_t> played = kinds(layer);
    press(layer, "btn_menu");
    settle();
    EXPECT_EQ(storedInt("survivedeal"), 42);
    EXPECT_EQ(storedInt("survivedrawn"), 168 + 164);

    SurvivalModeLayer* again = openSurvive();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(kinds(again), played);
    EXPECT_EQ(again->deal().number(), 42u);
    EXPECT_EQ(again->deal().drawn(), 168u + 164u);
}

TEST_F(NumberedDealTest, AFinishedGameIsRecordedAndItsResultShowsTheDealAndItsNewPlace) {
    // Two games: 20 points and a bonus of 2000 − 180, then 20 points and 2000 − 500.
    struct Game {
        std::uint32_t deal;
        Picture board;
        int score;
        const char* mark;
    } games[] = {{777, {"012", "33."}, 1840, "NEW BEST SCORE!"}, {888, {"01234", "44.."}, 1520, "NEW HIGH SCORE  #2"}};
    for (const Game& g : games) {
        SCOPED_TRACE(g.deal);
        Profile::requestedDeal = g.deal;
        ClassicModeLayer* layer = openClassic();
        ASSERT_NE(layer, nullptr);
        BoardFixture::setBoard(layer, {g.board[0], g.board[1]});
        tapCell(layer, 0, 0);
        ASSERT_TRUE(h.until([this] { return find<ResultDialog>() != nullptr; }, 12));
        settle();
        auto* result = find<ResultDialog>();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->finalScore, g.score);
        EXPECT_EQ(result->deal, g.deal);
        EXPECT_EQ(label(result, "dealnumber"), "DEAL 1-" + std::to_string(g.deal));
        EXPECT_TRUE(ui::Widget::seekByName(result, "dealnumber")->isVisible());
        EXPECT_EQ(label(result, "newrecord"), g.mark);
        EXPECT_TRUE(ui::Widget::seekByName(result, "newrecord")->isVisible());
    }
    const ModeRecords r = GameRecords::load(1);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.best[0].score, 1840);
    EXPECT_EQ(r.best[0].deal, 777);
    EXPECT_EQ(r.best[1].deal, 888);
    EXPECT_EQ(r.played, 2);
}

TEST_F(NumberedDealTest, AStoreFromBeforeDealNumbersResumesItsBoardWithoutANumber) {
    saveBoard(Profile::playerMatrixData.classicMatrix, {"1", "0.2", "003"});
    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(BoardFixture::picture(layer), (Picture{"1..", "0.2", "003"}));
    EXPECT_EQ(layer->deal().number(), 0u);
    // The next new board has a number again.
    press(layer, "btnpause");
    ASSERT_TRUE(h.until([layer] { return layer->gameState == 0; }, 5));
    EXPECT_TRUE(rules::Deal::valid(layer->deal().number()));
}

}  // namespace
}  // namespace gf::test
