// Snapshots and the undo history of the classic board.
#include <gtest/gtest.h>

#include "game/modes/ClassicModeLayer.h"
#include "game/state/Profile.h"
#include "tests/support/BoardFixture.h"

namespace {

using gf::test::BoardFixture;
using Picture = std::vector<std::string>;

void burstAndSettle(BoardFixture& f, BoardLayer* layer, int row, int col) {
    f.tapCell(layer, row, col);
    f.h.frames(1);
    ASSERT_TRUE(f.h.until([&] { return !layer->needFill && !layer->boardBusy && layer->flyScores.empty(); }, 5));
}

// Row 0 "00112": the 0s, then the 1s can burst; the 3s on top keep a move on the board.
const std::initializer_list<std::string> kBoard = {"33...", "00112"};

TEST(BoardUndo, BurstBurstUndoUndoReturnsToTheStartAndAThirdUndoDoesNothing) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, kBoard);
    const Picture start = BoardFixture::picture(layer);
    burstAndSettle(f, layer, 0, 0);
    const Picture afterFirst = BoardFixture::picture(layer);
    EXPECT_EQ(afterFirst, (Picture{"33112"}));  // the 3s fell into the gap
    burstAndSettle(f, layer, 0, 0);
    EXPECT_EQ(layer->displayScore, 40);
    EXPECT_EQ(layer->session().undoDepth(), 2);

    layer->undoAction();
    EXPECT_EQ(BoardFixture::picture(layer), afterFirst);
    EXPECT_EQ(layer->displayScore, 20);
    EXPECT_EQ(layer->committedScore, 20);
    layer->undoAction();
    EXPECT_EQ(BoardFixture::picture(layer), start);
    EXPECT_EQ(layer->displayScore, 0);
    EXPECT_EQ(layer->committedScore, 0);
    EXPECT_FALSE((layer->session().undoDepth() > 0));
    // The restored position is what the next burst records.
    burstAndSettle(f, layer, 0, 0);
    layer->undoAction();
    EXPECT_EQ(BoardFixture::picture(layer), start);

    layer->undoAction();
    EXPECT_EQ(BoardFixture::picture(layer), start);
    EXPECT_EQ(layer->displayScore, 0);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c)
            if (TileSprite* t = layer->elementAt(r, c)) {
                EXPECT_EQ(t->getPosition(), layer->positionOfElement(r, c));
                EXPECT_FLOAT_EQ(t->getScale(), 0.7298f);
                EXPECT_EQ(t->getRow(), r);
                EXPECT_EQ(t->getCol(), c);
            }
}

TEST(BoardUndo, UndoAfterABranchReturnsToThePositionBeforeTheLastBurst) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"44.....", "33.....", "0011222"});
    burstAndSettle(f, layer, 0, 0);  // A
    const Picture afterA = BoardFixture::picture(layer);
    burstAndSettle(f, layer, 0, 0);  // B: the 3s
    layer->undoAction();
    EXPECT_EQ(BoardFixture::picture(layer), afterA);
    burstAndSettle(f, layer, 0, 4);  // C: the 2s
    EXPECT_EQ(layer->displayScore, 20 + 45);
    layer->undoAction();
    EXPECT_EQ(BoardFixture::picture(layer), afterA);
    EXPECT_EQ(layer->displayScore, 20);
    EXPECT_EQ(layer->session().undoDepth(), 1);
}

TEST(BoardUndo, UndoWhileTheBurstStillFliesTakesItsPointsBack) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, kBoard);
    f.tapCell(layer, 0, 0);
    f.h.frames(10);  // both tiles burst; their numbers are still on the way
    ASSERT_FALSE(layer->flyScores.empty());
    layer->undoAction();
    f.h.seconds(2);
    EXPECT_EQ(layer->displayScore, 0);
    EXPECT_EQ(layer->committedScore, 0);
    EXPECT_EQ(BoardFixture::picture(layer), Picture(kBoard));
}

TEST(BoardUndo, UndoClearsASelectionAndAHintOfTheReplacedPosition) {
    BoardFixture f;
    Profile::setClickPattern(0);
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, kBoard);
    f.tapCell(layer, 0, 0);
    f.h.frames(1);
    f.tapCell(layer, 0, 0);
    f.h.frames(1);
    ASSERT_TRUE(f.h.until([&] { return !layer->needFill && !layer->boardBusy; }, 5));
    f.tapCell(layer, 0, 0);  // select the 1s
    f.h.frames(1);
    ASSERT_EQ(layer->pendingArray.size(), 2u);
    layer->undoAction();
    EXPECT_TRUE(layer->pendingArray.empty());
    EXPECT_FALSE(layer->tipCountLabel->isVisible());
    f.tapCell(layer, 0, 2);  // the 1s again, now at columns 2 and 3: a fresh selection
    f.h.frames(1);
    EXPECT_EQ(layer->pendingArray.size(), 2u);
    EXPECT_EQ(BoardFixture::tileCount(layer), 7);
}

TEST(BoardUndo, ANewGameEmptiesTheHistory) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, kBoard);
    burstAndSettle(f, layer, 0, 0);
    ASSERT_TRUE((layer->session().undoDepth() > 0));
    layer->restart();
    EXPECT_FALSE((layer->session().undoDepth() > 0));
    EXPECT_EQ(layer->gameState, 1);
    ASSERT_TRUE(f.h.until([&] { return layer->gameState == 0; }, 3));
    EXPECT_EQ(BoardFixture::tileCount(layer), 168);
    EXPECT_EQ(layer->displayScore, 0);
    layer->undoAction();  // nothing to take back
    EXPECT_EQ(BoardFixture::tileCount(layer), 168);
}

// Redo once the redone burst has settled, as the board at rest allows.
void redoAndSettle(BoardFixture& f, BoardLayer* layer) {
    layer->redoAction();
    f.h.frames(1);
    ASSERT_TRUE(f.h.until([&] { return !layer->needFill && !layer->boardBusy && layer->flyScores.empty(); }, 5));
}

TEST(BoardRedo, RedoReplaysTheUndoneBurstsInOrderWithTheirPointsUntilANewBurst) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"44.....", "33.....", "0011222"});
    burstAndSettle(f, layer, 0, 0);  // the 0s
    const Picture afterA = BoardFixture::picture(layer);
    burstAndSettle(f, layer, 0, 0);  // the 3s that fell on them
    const Picture afterB = BoardFixture::picture(layer);
    const int scoreB = layer->displayScore;
    layer->undoAction();
    layer->undoAction();
    EXPECT_TRUE(layer->canRedo());

    redoAndSettle(f, layer);
    EXPECT_EQ(BoardFixture::picture(layer), afterA);
    EXPECT_EQ(layer->displayScore, 20);
    redoAndSettle(f, layer);
    EXPECT_EQ(BoardFixture::picture(layer), afterB);
    EXPECT_EQ(layer->displayScore, scoreB);
    EXPECT_EQ(layer->session().undoDepth(), 2) << "redone bursts can be undone again";
    EXPECT_FALSE(layer->canRedo());
    redoAndSettle(f, layer);  // nothing left to redo
    EXPECT_EQ(BoardFixture::picture(layer), afterB);

    // Undo, then a burst of the player's own: the undone burst cannot come back.
    layer->undoAction();
    EXPECT_TRUE(layer->canRedo());
    burstAndSettle(f, layer, 0, 2);
    EXPECT_FALSE(layer->canRedo());
    redoAndSettle(f, layer);
    EXPECT_EQ(layer->session().undoDepth(), 2);
}

TEST(BoardRedo, RedoWaitsForTheBoardToRestAndANewBoardForgetsIt) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"44.....", "33.....", "0011222"});
    burstAndSettle(f, layer, 0, 0);
    burstAndSettle(f, layer, 0, 0);
    layer->undoAction();
    layer->undoAction();
    layer->redoAction();
    // Asked for while the first redone burst still bursts and falls, the second waits.
    layer->redoAction();
    f.h.frames(1);
    layer->redoAction();
    EXPECT_EQ(layer->session().undoDepth(), 1);
    EXPECT_EQ(layer->session().redoDepth(), 1);
    ASSERT_TRUE(f.h.until([&] { return !layer->needFill && !layer->boardBusy; }, 5));
    layer->redoAction();
    EXPECT_EQ(layer->session().undoDepth(), 2);
    EXPECT_FALSE(layer->canRedo());
    layer->undoAction();
    EXPECT_TRUE(layer->canRedo());
    layer->gameRestart();
    EXPECT_FALSE(layer->canRedo());
}

}  // namespace
