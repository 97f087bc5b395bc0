// The survival mode on the real content: the game cycle (stones forming while two cells are
// free, the end of the game when fewer are), stones in the rules and under the finger, undo
// around a conversion, and resuming, saving and starting over.
#include <gtest/gtest.h>

#include <utility>

#include "engine/core/Services.h"
#include "game/dialogs/ContinueLevelDialog.h"
#include "tests/game/modes/ModeFixture.h"

namespace gf::test {
namespace {

// Plays survival games frame by frame: a test lays a board whose outcome is known, lets the settle
// step judge it, then checks the sprites, the session behind them, the profile and the sounds.
// Cells are numbered row * 12 + column with row 0 at the bottom, while pictures list the top row
// first; 5 is a stone and 0 to 4 are colours. In gameState, 0 is open play and 4 covers both
// stones forming and a finished game, so a test that sees 4 must look further to tell them apart.
class SurviveModeTest : public ModeTest {
protected:
    // A full board with no two equal neighbours ((row + 2 × column) mod 5), but for `empty`.
    static void fullBoardWithout(BoardLayer* layer, std::initializer_list<std::pair<int, int>> empty) {
        std::vector<std::int32_t> kinds(168);
        // A step to the right adds 2 and a step up adds 1, and neither is 0 mod 5, so neighbours
        // always differ: cell (0,0) is 0, (0,1) is 2 and (1,0) is 1.
        for (int r = 0; r < 14; ++r)
            for (int c = 0; c < 12; ++c) kinds[static_cast<std::size_t>(r * 12 + c)] = (r + 2 * c) % 5;
        for (auto [r, c] : empty) kinds[static_cast<std::size_t>(r * 12 + c)] = -1;
        layer->layBoard(kinds.data(), 168);
    }
    static int count(const BoardLayer* layer, bool stones) {
        int n = 0;
        // Empty cells count for neither kind, so the two counts add up to the tiles on the board,
        // not to 168.
        for (const TileSprite* t : layer->matrix)
            if (t && (t->getImgIndex() == SurvivalModeLayer::kStone) == stones) ++n;
        return n;
    }
    // Two neighbouring tiles of one colour, or (-1, -1).
    static std::pair<int, int> findPair(const BoardLayer* layer) {
        for (int r = 0; r < 14; ++r)
            for (int c = 0; c < 12; ++c) {
                const TileSprite* t = layer->elementAt(r, c);
                if (!t || t->getImgIndex() == SurvivalModeLayer::kStone) continue;
                // Looking right and up is enough: a pair is found from its left or lower tile,
                // which the scan also visits.
                for (auto [dr, dc] : {std::pair{0, 1}, std::pair{1, 0}}) {
                    // On the top row and in the last column this asks for row 14 or column 12, so
                    // the search relies on elementAt giving null there.
                    const TileSprite* n = layer->elementAt(r + dr, c + dc);
                    if (n && n->getImgIndex() == t->getImgIndex()) return {r, c};
                }
            }
        return {-1, -1};
    }
    ResultDialog* waitForResult() {
        if (!h.until([this] { return find<ResultDialog>() != nullptr; }, 5)) return nullptr;
        // Settling runs more frames, so the dialog is looked up afresh afterwards. A timeout gives
        // null, which callers must check before using the result.
        settle();
        return find<ResultDialog>();
    }
};

TEST_F(SurviveModeTest, NoGroupAndOneEmptyCellEndsTheGameAndErasesTheSavedBoard) {
    SurvivalModeLayer* layer = openSurvive();
    ASSERT_NE(layer, nullptr);
    layer->displayScore = 640;
    // A board saved earlier in this game (the app went to the background).
    h.background();
    h.foreground();
    // Without a valid saved board here, the cleared flag and the empty region checked below would
    // prove nothing.
    ASSERT_TRUE(Profile::surviveMatrixProgressValid);

    h.audio.clear();
    // The gap is the top right corner, where no tile lies above to fall in. 167 tiles leave one
    // free cell, one short of the two needed for stones to form.
    fullBoardWithout(layer, {{13, 11}});
    h.frames(1);
    EXPECT_EQ(layer->gameState, 4);
    EXPECT_FALSE(Profile::surviveMatrixProgressValid);
    EXPECT_TRUE(regionEmpty(storedBoards().surviveMatrix));
    // 0.25 s stops just short of the 0.3 s delay, so the mode's layer must still be in place.
    h.seconds(0.25);
    EXPECT_NE(find<SurvivalModeLayer>(), nullptr) << "the result comes 0.3 s later";
    ResultDialog* result = waitForResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->resultMode, 2);
    EXPECT_EQ(result->finalScore, 640);
    EXPECT_EQ(heard("plinkett_fail.mp3"), 0) << "the survival end has no sound of its own";
    EXPECT_EQ(heard("changetostone.mp3"), 0);
    // The pointer to the running survival layer must be cleared once the result has taken over, or
    // it would name a layer that is gone.
    EXPECT_EQ(gSurviveWorkingLayer.get(), nullptr);
}

TEST_F(SurviveModeTest, TwoEmptyCellsTurnTheBoardToStoneAndNewTilesDropInEvenWithTheSoundOff) {
    SurvivalModeLayer* layer = openSurvive();
    ASSERT_NE(layer, nullptr);
    Profile::SoundOn = false;
    h.audio.clear();
    // Column 10 lies between the two gaps, and with both in the top row nothing falls before the
    // stones form.
    fullBoardWithout(layer, {{13, 11}, {13, 9}});  // apart, so the two new tiles can never match
    h.frames(1);
    ASSERT_EQ(layer->gameState, 4);
    // The undo history is already dropped when the conversion begins, not when it finishes.
    EXPECT_TRUE((layer->session().undoDepth() == 0));
    h.background();  // nothing is saved while the stones form
    h.foreground();
    EXPECT_FALSE(Profile::surviveMatrixProgressValid);

    ASSERT_TRUE(h.until([layer] { return layer->elementAt(0, 0)->getImgIndex() == SurvivalModeLayer::kStone; }, 1));
    // The 168 cells less the two gaps become stones, and the gaps get the new coloured tiles.
    EXPECT_EQ(count(layer, true), 166);
    EXPECT_EQ(count(layer, false), 2);
    EXPECT_EQ(layer->gameState, 4);
    for (auto [r, c] : {std::pair{13, 11}, std::pair{13, 9}}) {
        TileSprite* fresh = layer->elementAt(r, c);
        ASSERT_NE(fresh, nullptr);
        EXPECT_LE(fresh->getImgIndex(), 4);
        const Vec2 cell = layer->positionOfElement(r, c);
        // The tolerance of 30 allows for the distance already fallen in the frame in which the
        // stones were noticed.
        EXPECT_NEAR(fresh->getPositionY(), cell.y + 568, 30) << "drops in from half a window above";
        EXPECT_EQ(fresh->getNumberOfRunningActions(), 1);
    }
    TileSprite* stone = layer->elementAt(5, 5);
    // The stone is a new sprite, so it must be given its own row and column.
    EXPECT_EQ(stone->getRow(), 5);
    EXPECT_EQ(stone->getCol(), 5);
    EXPECT_LT(stone->getScale(), 0.5f) << "stones grow in";
    // The conversion sound ignores the sound setting, as SoundOn is still false here.
    ASSERT_EQ(h.audio.countEffect("changetostone.mp3"), 1);
    EXPECT_EQ(h.audio.effects.size(), 1u) << "nothing else is heard with the sound off";
    const RecordingAudio::Effect& e = h.audio.effects[0];
    EXPECT_FALSE(e.loop);
    EXPECT_FLOAT_EQ(e.pitch, 1.0f);
    EXPECT_FLOAT_EQ(e.pan, 0.0f);
    EXPECT_FLOAT_EQ(e.gain, 1.0f);
    // The session's board must change together with the sprites, since the rules read the one and
    // the player sees the other.
    EXPECT_EQ(layer->session().board().at(0, 0), SurvivalModeLayer::kStone);
    EXPECT_EQ(layer->session().board().at(13, 9), layer->elementAt(13, 9)->getImgIndex());

    // At 0.2 s the stones have reached full size while the tiles still fall; a further 0.25 s
    // makes 0.45 s, just past the landing at 0.43 s.
    h.seconds(0.2);
    EXPECT_FLOAT_EQ(layer->elementAt(5, 5)->getScale(), 0.7298f);
    EXPECT_NE(layer->elementAt(13, 9)->getPosition(), layer->positionOfElement(13, 9)) << "still dropping";
    h.seconds(0.25);
    EXPECT_EQ(layer->elementAt(13, 9)->getPosition(), layer->positionOfElement(13, 9)) << "landed in 0.43 s";
    // Play resumed 0.32 s after the stones began; with no group and no free cell it is over.
    EXPECT_EQ(layer->gameState, 4);
    // The board now has 166 stones, two lone tiles and no free cell, so this time state 4 means
    // the end of the game, not another conversion.
    EXPECT_EQ(h.audio.countEffect("changetostone.mp3"), 1) << "no second conversion";
    ResultDialog* result = waitForResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->resultMode, 2);
}

TEST_F(SurviveModeTest, StonesAreNoMoveEvenWhereTheyTouch) {
    SurvivalModeLayer* layer = openSurvive();
    ASSERT_NE(layer, nullptr);
    struct Case {
        std::initializer_list<std::string> board;
        bool move;
        int counted;
    } cases[] = {
        {{"555", "555"}, false, 0},  // only stones, touching
        {{"15", "51"}, false, 2},    // colours next to stones do not match them
        {{"55", "511"}, true, 1},    // a coloured pair
    };
    for (const Case& c : cases) {
        BoardFixture::setBoard(layer, c.board);
        // Stones add nothing to the count: two lone colours give 2, and the last board gives 1
        // although it holds two coloured tiles.
        int n = 0;
        EXPECT_EQ(layer->hasMoveLeft(n), c.move);
        EXPECT_EQ(n, c.counted);
    }
    // The settle step sees no move on a board of stones: the stones form again.
    h.audio.clear();
    // Six stones leave 162 cells free, so the missing move leads to a conversion, not to the end.
    BoardFixture::setBoard(layer, {"555", "555"});
    h.frames(1);
    EXPECT_EQ(layer->gameState, 4);
    // The hint shows only a group a tap bursts: never stones.
    layer->showTips();
    EXPECT_TRUE(layer->tipsArray.empty());
    layer->clearTips();
}

TEST_F(SurviveModeTest, TouchingAStoneKeepsTheSelectionAndTheHint) {
    SurvivalModeLayer* layer = openSurvive();
    ASSERT_NE(layer, nullptr);
    // With click pattern 0 the first tap on a group selects it and a second tap bursts it, which
    // gives the test a selection to disturb.
    Profile::setClickPattern(0);
    BoardFixture::setBoard(layer, {"115", "555"});
    ASSERT_TRUE(h.until([layer] { return !layer->tipsArray.empty(); }, 6));
    ASSERT_EQ(layer->tipsArray.size(), 2u) << "the hint shows the pair, not the four stones";
    for (TileSprite* t : layer->tipsArray) EXPECT_EQ(t->getImgIndex(), 1);
    tapCell(layer, 0, 0, 1);
    EXPECT_EQ(layer->tipsArray.size(), 2u) << "a touch on a stone leaves the hint";

    // Selecting the pair replaces the hint: both tiles become pending and the tips are cleared.
    tapCell(layer, 1, 0, 1);
    ASSERT_EQ(layer->pendingArray.size(), 2u);
    EXPECT_TRUE(layer->tipsArray.empty());
    tapCell(layer, 0, 1, 1);
    EXPECT_EQ(layer->pendingArray.size(), 2u) << "the selection stays";
    EXPECT_EQ(BoardFixture::tileCount(layer), 6);
    // The second tap lands on the other tile of the pair, since the selection belongs to the whole
    // group. Two tiles at 10 points make 20.
    tapCell(layer, 1, 1, 1);
    ASSERT_TRUE(h.until([layer] { return layer->displayScore == 20; }, 3)) << "and bursts on the second tap";
}

TEST_F(SurviveModeTest, AfterTheStonesFormUndoOnlyClicksUntilTheNextBurst) {
    SurvivalModeLayer* layer = openSurvive();
    ASSERT_NE(layer, nullptr);
    // Bursting the 1s drops the 3 onto the 0, leaving 3, 0 and 4 with no match. Those three turn
    // to stone and 165 new tiles fill the rest.
    BoardFixture::setBoard(layer, {"3", "11", "04"});
    tapCell(layer, 1, 0);
    ASSERT_TRUE(h.until([layer] { return layer->gameState == 4; }, 3));
    ASSERT_TRUE(h.until([layer] { return layer->gameState == 0; }, 1));
    ASSERT_TRUE(settleBoard(layer));
    EXPECT_EQ(count(layer, true), 3);
    const Picture formed = BoardFixture::picture(layer);
    // The burst of the 1s went before the conversion, so its undo step must be gone as well.
    EXPECT_TRUE((layer->session().undoDepth() == 0));

    h.audio.clear();
    press(layer, "btn_undo");
    EXPECT_EQ(heard(kClick), 1);
    EXPECT_EQ(BoardFixture::picture(layer), formed);

    auto [r, c] = findPair(layer);
    ASSERT_GE(r, 0) << "165 new tiles hold a pair";
    tapCell(layer, r, c);
    ASSERT_TRUE(settleBoard(layer));
    ASSERT_EQ(layer->session().undoDepth(), 1);
    press(layer, "btn_undo");
    EXPECT_EQ(BoardFixture::picture(layer), formed) << "back to the stones, never before them";
    // The 20 points come from the pair burst before the conversion. Undo takes back whatever the
    // later burst added, but not these.
    EXPECT_EQ(layer->displayScore, 20);
}

TEST_F(SurviveModeTest, ResumesTheSavedBoardWithoutAPromptAndStartsAtZeroAfterTheEnd) {
    Profile::setSurviveCurScore(777);
    saveBoard(Profile::playerMatrixData.surviveMatrix, {"5", "15", "0.2"});
    SurvivalModeLayer* layer = openSurvive();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(find<ContinueLevelDialog>(), nullptr);
    EXPECT_EQ(BoardFixture::picture(layer), (Picture{"5..", "15.", "0.2"}));
    EXPECT_EQ(layer->displayScore, 777);
    EXPECT_EQ(label(layer, "curscore"), "777");
    // Resuming uses up the stored board; it is written again at the next save moment.
    EXPECT_TRUE(regionEmpty(storedBoards().surviveMatrix));
    auto* title = dynamic_cast<ui::ImageView*>(ui::Widget::seekByName(layer, "Image_subtype"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getTextureName(), "wenzi_casual.png");

    // Swapping in a nearly full board ends the resumed game at once, with the score still at 777.
    fullBoardWithout(layer, {{13, 11}});
    ResultDialog* result = waitForResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->finalScore, 777);
    tapWidget(result->resultRoot, "btnrestart");
    settle();
    auto* next = find<SurvivalModeLayer>();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(gSurviveWorkingLayer.get(), next);
    ASSERT_TRUE(h.until([next] { return next->gameState == 0; }, 3));
    EXPECT_EQ(next->displayScore, 0);
    EXPECT_EQ(label(next, "curscore"), "0");
    // A restart deals a full board of colours, with no stones carried over.
    EXPECT_EQ(count(next, false), 168);
    for (int r = 0; r < 14; ++r)
        for (int c = 0; c < 12; ++c) ASSERT_EQ(next->elementAt(r, c)->getPosition(), next->positionOfElement(r, c));
}

TEST_F(SurviveModeTest, ScoresAndTheMenuButtonUseTheSurvivalRecords) {
    // The classic best is set below the 20 points to come, so a score written to the wrong record
    // would raise it and show up.
    Profile::setClassicGameMaxScore(5);
    SurvivalModeLayer* layer = openSurvive();
    ASSERT_NE(layer, nullptr);
    // After the 1s burst, the two 2s in the bottom row still make a move, so no stones form and
    // the 4 stays at row 1, column 2.
    BoardFixture::setBoard(layer, {"114", "2234"});
    tapCell(layer, 1, 0);
    ASSERT_TRUE(settleBoard(layer));
    EXPECT_EQ(Profile::playerData.surviveMaxScore, 20);
    EXPECT_EQ(label(layer, "bestscore"), "20");
    EXPECT_EQ(Profile::playerData.classicMaxScore, 5);

    press(layer, "btn_menu");
    EXPECT_TRUE(Profile::surviveMatrixProgressValid);
    EXPECT_FALSE(Profile::classicMatrixProgressValid);
    EXPECT_EQ(Profile::playerData.surviveCurScore, 20);
    EXPECT_EQ(storedBoards().surviveMatrix[12 + 2], 4);
    settle();
    EXPECT_NE(menu(), nullptr);
    tapWidget(h.scene(), "btnsurvival");
    settle();
    auto* again = find<SurvivalModeLayer>();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(h.until([again] { return again->gameState == 0; }, 3));
    EXPECT_EQ(BoardFixture::picture(again), (Picture{"..4.", "2234"}));
    EXPECT_EQ(again->displayScore, 20);
}

// The last burst's numbers are still flying when the game ends: they count in the final score.
TEST_F(SurviveModeTest, PointsStillFlyingAtTheEndCountInTheFinalAndBestScore) {
    SurvivalModeLayer* layer = openSurvive();
    ASSERT_NE(layer, nullptr);
    BoardFixture::setBoard(layer, {"11"});
    tapCell(layer, 0, 0);
    // There is one flying number for each burst tile, and the points join the displayed score only
    // as these land.
    ASSERT_TRUE(h.until([layer] { return layer->flyScores.size() == 2; }, 2));
    // The board is replaced while both numbers are in the air, so the end of the game has to add
    // their 20 points itself.
    fullBoardWithout(layer, {{13, 11}});
    ASSERT_TRUE(h.until([layer] { return layer->gameState == 4; }, 1));
    ASSERT_FALSE(layer->flyScores.empty());
    ResultDialog* result = waitForResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->finalScore, 20);
    EXPECT_EQ(Profile::playerData.surviveMaxScore, 20);
    EXPECT_EQ(label(result, "remainingcount"), "20");
}

// The stones go into the saved record only with a save moment: a profile write in between
// (the best score rising) and leaving by the back key leave no board of stones to resume.
TEST_F(SurviveModeTest, StonesAreNotSavedAheadOfASaveMoment) {
    SurvivalModeLayer* layer = openSurvive();
    ASSERT_NE(layer, nullptr);
    BoardFixture::setBoard(layer, {"3", "11", "04"});
    tapCell(layer, 1, 0);
    ASSERT_TRUE(h.until([layer] { return layer->gameState == 4; }, 3));
    // The wait includes the flying numbers because their landing raises the best score, and that
    // is the profile write under test.
    ASSERT_TRUE(h.until([layer] { return layer->gameState == 0 && layer->flyScores.empty(); }, 3));
    ASSERT_EQ(Profile::playerData.surviveMaxScore, 20) << "the best score was written";
    EXPECT_TRUE(regionEmpty(storedBoards().surviveMatrix));
    EXPECT_FALSE(Profile::surviveMatrixProgressValid);

    // Unlike the menu button, the back key does not save the game, so the next opening must deal a
    // new board and start from zero.
    h.key(KeyCode::Backspace);
    settle();
    ASSERT_NE(menu(), nullptr);
    SurvivalModeLayer* next = openSurvive();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(count(next, true), 0);
    EXPECT_EQ(count(next, false), 168);
    EXPECT_EQ(next->displayScore, 0);
}

}  // namespace
}  // namespace gf::test
