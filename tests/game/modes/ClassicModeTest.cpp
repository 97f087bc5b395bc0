// The classic mode on the real content: resuming and saving a board, the three buttons and the
// back key in and out of play, and a finished game's result dialog and its way back into a game.
#include <gtest/gtest.h>

#include "tests/game/modes/ModeFixture.h"

namespace gf::test {
namespace {

// Plays ClassicModeLayer through its own widgets and checks each step in four places: the layer,
// its labels, the static Profile and the store behind it. A game slides in during state 1, is
// played in state 0 and ends through states 4 and 3 into a ResultDialog. The tests hold the
// buttons, the back key and the background save against these states, since most of them act only
// in state 0. Boards are laid as text with the bottom row last, so a few known tiles replace the
// 168 dealt ones, and settleBoard has to run after a burst before scores or tiles are compared.
class ClassicModeTest : public ModeTest {};

TEST_F(ClassicModeTest, ResumesTheSavedBoardWithItsScoreAndConsumesIt) {
    Profile::setClassicGameMaxScore(5000);
    Profile::setClassicCurScore(1234);
    // Short rows are filled up with empty cells, so "1" is read back as "1.." next to the
    // three-wide rows below it.
    saveBoard(Profile::playerMatrixData.classicMatrix, {"1", "0.2", "003"});
    ASSERT_TRUE(Profile::classicMatrixProgressValid);

    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(gClassicWorkingLayer.get(), layer);
    EXPECT_EQ(BoardFixture::picture(layer), (Picture{"1..", "0.2", "003"}));
    EXPECT_EQ(layer->displayScore, 1234);
    // Both counters have to start from the saved score, not just the one shown on the label.
    EXPECT_EQ(layer->committedScore, 1234);
    EXPECT_EQ(label(layer, "curscore"), "1234");
    EXPECT_EQ(label(layer, "bestscore"), "5000");
    // Consumed: the region is empty in memory and in the store as soon as the board is laid.
    EXPECT_TRUE(regionEmpty(Profile::playerMatrixData.classicMatrix));
    // Memory and store are checked apart, since a board cleared only in memory would come back
    // with the next load.
    EXPECT_TRUE(regionEmpty(storedBoards().classicMatrix));
    EXPECT_FALSE(Profile::classicMatrixProgressValid);

    // The screen: the panels at the top and bottom of the visible area, numbers fly to the score.
    ui::Widget* curscore = ui::Widget::seekByName(layer, "curscore");
    ASSERT_NE(curscore, nullptr);
    Size cs = curscore->getContentSize();
    Vec2 a = curscore->getAnchorPoint();
    // The anchor is a fraction of the label's size, so multiplying the two gives the local point
    // that is then turned into world coordinates. For an anchor of (0.5, 0.5) that is the label's
    // centre.
    EXPECT_EQ(layer->scoreTarget, curscore->convertToWorldSpace({a.x * cs.width, a.y * cs.height}));
    EXPECT_EQ(ui::Widget::seekByName(layer, "middle")->getPosition(), Vec2(320, 1136));
    EXPECT_EQ(ui::Widget::seekByName(layer, "buttom")->getPosition(), Vec2(320, 0));
    // The bar's buttons stand below the board, never over it.
    EXPECT_GE(layer->touchRect[1], ui::Widget::seekByName(layer, "btn_undo")->getWorldPosition().y + 48);
}

TEST_F(ClassicModeTest, MenuButtonMidGameSavesAndReopeningShowsTheSameBoardAndScore) {
    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    BoardFixture::setBoard(layer, {"114", "2234"});
    // The arguments are row, then column, counted from the bottom left, so this taps the pair of
    // 1s in the upper row. Two tiles are worth 5 * 2 * 2 = 20, and the pair of 2s below keeps the
    // game going.
    tapCell(layer, 1, 0);
    ASSERT_TRUE(settleBoard(layer));
    ASSERT_EQ(layer->displayScore, 20);
    const Picture played = BoardFixture::picture(layer);
    EXPECT_EQ(played, (Picture{"..4.", "2234"}));

    h.audio.clear();
    press(layer, "btn_menu");
    EXPECT_EQ(heard(kClick), 1);
    EXPECT_TRUE(h.engine.isInTransition());
    EXPECT_TRUE(Profile::classicMatrixProgressValid);
    EXPECT_EQ(Profile::playerData.classicCurScore, 20);
    // Read while the transition is still running, which shows that the press itself saves and not
    // the later removal of the layer.
    const SavedBoards stored = storedBoards();
    EXPECT_EQ(stored.classicMatrix[0], 2);
    // Rows are twelve cells wide, so 12 + 2 is row 1, column 2, where the 4 stayed. Cell 12, at
    // the start of that row, lost its 1 and is stored as -1.
    EXPECT_EQ(stored.classicMatrix[12 + 2], 4);
    EXPECT_EQ(stored.classicMatrix[12], -1);
    settle();
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(gClassicWorkingLayer.get(), nullptr);

    tapWidget(h.scene(), "btnclassic");
    settle();
    // A new layer has to be looked up, because the first one went away with its scene.
    auto* again = find<ClassicModeLayer>();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(h.until([again] { return again->gameState == 0; }, 3));
    EXPECT_EQ(BoardFixture::picture(again), played);
    EXPECT_EQ(again->displayScore, 20);
    EXPECT_EQ(label(again, "curscore"), "20");
}

TEST_F(ClassicModeTest, MenuButtonWhileTheBoardSlidesInOnlyClicks) {
    // The scene is put in place directly and given a single frame, so that the press falls in
    // state 1 while the board is still moving.
    h.engine.replaceScene(ClassicModeLayer::createScene());
    h.frames(1);
    auto* layer = find<ClassicModeLayer>();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->gameState, 1);
    h.audio.clear();
    press(layer, "btn_menu");
    EXPECT_EQ(heard(kClick), 1);
    EXPECT_FALSE(h.engine.isInTransition());
    h.seconds(0.5);
    EXPECT_EQ(find<ClassicModeLayer>(), layer) << "still in the mode";
    EXPECT_FALSE(Profile::classicMatrixProgressValid) << "nothing saved";

    // The same button is pressed again in play. This shows that the first press was refused
    // because of the state and not because the button does nothing.
    ASSERT_TRUE(h.until([layer] { return layer->gameState == 0; }, 3));
    press(layer, "btn_menu");
    EXPECT_TRUE(h.engine.isInTransition());
    EXPECT_TRUE(Profile::classicMatrixProgressValid);
    settle();
    EXPECT_NE(menu(), nullptr);
}

TEST_F(ClassicModeTest, NewGameButtonDealsOnlyWhilePlayingAndOnlyClicksDuringTheEndSequence) {
    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    BoardFixture::setBoard(layer, {"114", "2234"});
    tapCell(layer, 1, 0);
    ASSERT_TRUE(settleBoard(layer));
    // One step of history must exist before the press, or the check for an empty history after it
    // would mean nothing.
    ASSERT_EQ(layer->session().undoDepth(), 1);

    // The recorded calls and sounds are cleared right before the press, so the counts below belong
    // to it alone.
    bridge.calls.clear();
    h.audio.clear();
    press(layer, "btnpause");
    EXPECT_EQ(countCalls("showFullAd"), 1);
    EXPECT_EQ(heard(kClick), 1);
    EXPECT_EQ(layer->gameState, 1) << "a new game";
    EXPECT_TRUE((layer->session().undoDepth() == 0));
    ASSERT_TRUE(h.until([layer] { return layer->gameState == 0; }, 3));
    EXPECT_EQ(BoardFixture::tileCount(layer), 168);
    EXPECT_EQ(layer->displayScore, 0);

    // No move left: the end sequence runs through its states, and the button only clicks.
    BoardFixture::setBoard(layer, {"012", "33."});
    tapCell(layer, 0, 0);
    for (int state : {4, 3}) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(h.until([layer, state] { return layer->gameState == state; }, 8));
        const Picture before = BoardFixture::picture(layer);
        bridge.calls.clear();
        h.audio.clear();
        press(layer, "btnpause");
        EXPECT_EQ(countCalls("showFullAd"), 1);
        EXPECT_EQ(heard(kClick), 1);
        // State 1 would mean that a new board is being dealt. The missing start sound and the
        // unchanged tiles confirm that the press left the ending game alone.
        EXPECT_NE(layer->gameState, 1);
        EXPECT_EQ(heard("plinkett_readygo.mp3"), 0);
        EXPECT_EQ(BoardFixture::picture(layer), before);
    }
    EXPECT_TRUE(h.until([this] { return find<ResultDialog>() != nullptr; }, 8)) << "the game still ends";
}

// A new game while the last burst's numbers still fly: they count for the game being left (its
// best score), never for the new board.
TEST_F(ClassicModeTest, PointsStillFlyingWhenANewGameStartsStayWithTheOldGame) {
    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    BoardFixture::setBoard(layer, {"2", "2", "3", "114"});
    tapCell(layer, 0, 0);
    // Each burst tile sends its own number, so two are in the air before any has landed.
    ASSERT_TRUE(h.until([layer] { return layer->flyScores.size() == 2; }, 2));
    press(layer, "btnpause");
    // The 20 points are credited at the press, without waiting for the numbers to arrive.
    EXPECT_EQ(Profile::playerData.classicMaxScore, 20);
    ASSERT_TRUE(h.until([layer] { return layer->gameState == 0; }, 3));
    // Leaves time for a stray number to land; one that survived the new deal would raise the score
    // above 0 here.
    h.seconds(1.5);
    EXPECT_EQ(layer->displayScore, 0);
    EXPECT_EQ(label(layer, "curscore"), "0");
}

// Undo puts the earlier tiles and score back at once, so they are compared straight after the
// press. Redo plays the burst again and needs settleBoard first. At either end of the history a
// press makes its click and changes nothing.
TEST_F(ClassicModeTest, UndoButtonOnlyClicksRightAfterTheDealAndThenGoesBackOneBurstAtATimeAndRedoDoesThemAgain) {
    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    const Picture dealt = BoardFixture::picture(layer);
    h.audio.clear();
    press(layer, "btn_undo");
    EXPECT_EQ(heard(kClick), 1);
    EXPECT_EQ(BoardFixture::picture(layer), dealt);
    EXPECT_EQ(layer->displayScore, 0);

    BoardFixture::setBoard(layer, {"4", "3", "11", "2234"});
    const Picture start = BoardFixture::picture(layer);
    tapCell(layer, 1, 0);
    ASSERT_TRUE(settleBoard(layer));
    // The 3 and the 4 that stood on the burst pair have dropped one row. This picture is used
    // twice, after the first undo and after the first redo.
    const Picture afterFirst = BoardFixture::picture(layer);
    EXPECT_EQ(afterFirst, (Picture{"4...", "3...", "2234"}));
    tapCell(layer, 0, 0);
    ASSERT_TRUE(settleBoard(layer));
    ASSERT_EQ(layer->displayScore, 40);

    press(layer, "btn_undo");
    EXPECT_EQ(BoardFixture::picture(layer), afterFirst);
    EXPECT_EQ(layer->displayScore, 20);
    EXPECT_EQ(label(layer, "curscore"), "20");
    press(layer, "btn_undo");
    EXPECT_EQ(BoardFixture::picture(layer), start);
    EXPECT_EQ(layer->displayScore, 0);
    h.audio.clear();
    press(layer, "btn_undo");
    EXPECT_EQ(heard(kClick), 1);
    EXPECT_EQ(BoardFixture::picture(layer), start);

    // Redo does the two bursts again, one press each.
    press(layer, "btn_redo");
    ASSERT_TRUE(settleBoard(layer));
    EXPECT_EQ(BoardFixture::picture(layer), afterFirst);
    press(layer, "btn_redo");
    ASSERT_TRUE(settleBoard(layer));
    EXPECT_EQ(layer->displayScore, 40);
    EXPECT_EQ(label(layer, "curscore"), "40");
    h.audio.clear();
    press(layer, "btn_redo");
    EXPECT_EQ(heard(kClick), 1);
    // Every redone burst goes back into the undo history, which makes two, and the press with
    // nothing left to redo adds none.
    EXPECT_EQ(layer->session().undoDepth(), 2);
}

TEST_F(ClassicModeTest, BackKeyLeavesForTheMenuWithoutSaving) {
    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    // A burst is played first, so there is a score and a changed board that leaving could have
    // saved.
    BoardFixture::setBoard(layer, {"114", "2234"});
    tapCell(layer, 1, 0);
    ASSERT_TRUE(settleBoard(layer));

    h.key(KeyCode::Escape);
    h.frames(2);
    EXPECT_FALSE(h.engine.isInTransition()) << "only the key code 7 leaves";
    h.key(KeyCode::Backspace);
    h.frames(1);
    EXPECT_TRUE(h.engine.isInTransition());
    h.seconds(0.55);
    EXPECT_NE(menu(), nullptr);
    EXPECT_FALSE(Profile::classicMatrixProgressValid);
    EXPECT_TRUE(regionEmpty(storedBoards().classicMatrix));
    // The 20 points on screen are dropped along with the board. The menu button, in contrast,
    // keeps both.
    EXPECT_EQ(Profile::playerData.classicCurScore, 0);
}

TEST_F(ClassicModeTest, GoingToTheBackgroundSavesTheBoardOnlyWhilePlaying) {
    h.engine.replaceScene(ClassicModeLayer::createScene());
    h.frames(1);
    auto* layer = find<ClassicModeLayer>();
    ASSERT_NE(layer, nullptr);
    // First round trip in state 1, where there is no finished deal to keep. The second, in state 0
    // after a burst, must write both the tiles and the 20 points.
    h.background();
    h.foreground();
    EXPECT_FALSE(Profile::classicMatrixProgressValid) << "the board is still sliding in";

    ASSERT_TRUE(h.until([layer] { return layer->gameState == 0; }, 3));
    BoardFixture::setBoard(layer, {"114", "2234"});
    tapCell(layer, 1, 0);
    ASSERT_TRUE(settleBoard(layer));
    h.background();
    h.foreground();
    EXPECT_TRUE(Profile::classicMatrixProgressValid);
    EXPECT_EQ(storedBoards().classicMatrix[0], 2);
    EXPECT_EQ(Profile::playerData.classicCurScore, 20);
}

// The final score is 20 for the pair plus 1820 for three tiles left, together 1840. A best of 5000
// stands above it and is shown unchanged, while a best of 100 is replaced by 1840. The second
// round opens the mode again after the first has restarted it, so both run in the same engine.
TEST_F(ClassicModeTest, AFinishedGameShowsTheResultWhoseButtonsRestartAndReportTheScores) {
    struct Case {
        int bestBefore;
        const char* bestShown;
    } cases[] = {{5000, "5000"}, {100, "1840"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bestBefore);
        Profile::playerData.classicMaxScore = c.bestBefore;
        ClassicModeLayer* layer = openClassic();
        ASSERT_NE(layer, nullptr);
        // One pair, then three tiles left: 20 points and a bonus of 2000 − 180.
        BoardFixture::setBoard(layer, {"012", "33."});
        h.audio.clear();
        tapCell(layer, 0, 0);
        ASSERT_TRUE(h.until([this] { return find<ResultDialog>() != nullptr; }, 12));
        EXPECT_EQ(heard("plinkett_fail.mp3"), 1);
        settle();
        auto* result = find<ResultDialog>();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(find<ClassicModeLayer>(), nullptr);
        EXPECT_EQ(gClassicWorkingLayer.get(), nullptr);
        EXPECT_EQ(result->resultMode, 1);
        EXPECT_EQ(result->finalScore, 1840);
        EXPECT_EQ(label(result, "score"), "1840");
        // In this mode the widget named remainingcount shows the best score, not a number of
        // tiles.
        EXPECT_EQ(label(result, "remainingcount"), c.bestShown);
        // The last score stays in the profile, while the saved board is empty so that a finished
        // game cannot be resumed.
        EXPECT_EQ(Profile::playerData.classicCurScore, 1840);
        EXPECT_TRUE(regionEmpty(storedBoards().classicMatrix));

        bridge.calls.clear();
        for (int i = 0; i < 3; ++i) tapWidget(result->resultRoot, "btnnext");
        EXPECT_EQ(countCalls("reportScore"), 9) << "three scores on every press";
        EXPECT_EQ(countCalls("showLeaderboards"), 3);
        // The classic entry carries the best score and not the one just played: in the first round
        // 5000 is reported, though the game ended at 1840.
        std::string classicReport = "reportScore " + std::string(PlatformConfig::kClassicLeaderboard) + " " +
                                    std::to_string(Profile::playerData.classicMaxScore);
        EXPECT_EQ(countCalls(classicReport), 3);

        tapWidget(result->resultRoot, "btnrestart");
        settle();
        auto* next = find<ClassicModeLayer>();
        ASSERT_NE(next, nullptr) << "a new classic game";
        EXPECT_EQ(gClassicWorkingLayer.get(), next);
        ASSERT_TRUE(h.until([next] { return next->gameState == 0; }, 3));
        EXPECT_EQ(BoardFixture::tileCount(next), 168);
        EXPECT_EQ(next->displayScore, 0);
        EXPECT_EQ(label(next, "bestscore"), c.bestShown);
    }
}

// Less motion: the score does not shake and no number flies across the board, yet the points
// land in the score at the same frames as with full motion (nothing a player waits for is longer).
TEST_F(ClassicModeTest, LessMotionLeavesOutTheShakeAndTheFlyingNumbersButNotAMomentOfTheCount) {
    struct Seen {
        bool flying = false, shaking = false;
        std::vector<std::pair<int, int>> counted;  // (frame after the tap, points added)
    };
    // Runs the same game under one setting and returns what was seen. Without a layer it returns
    // an empty record, which the checks on the full run then reject.
    auto play = [this](bool lessMotion) {
        h.engine.setReducedMotion(lessMotion);
        Seen seen;
        ClassicModeLayer* layer = openClassic();
        if (!layer) return seen;
        // Six connected zeros burst at once, so several numbers land one after another and give a
        // sequence of times to compare.
        BoardFixture::setBoard(layer, {"0", "0", "0", "0001"});
        tapCell(layer, 0, 0);
        int shown = layer->displayScore;
        for (int frame = 0; frame < 240; ++frame) {
            h.frames(1);
            // Visibility is tested and not whether the list is empty, because the entries still
            // carry the points when nothing is drawn flying.
            for (const auto& fly : layer->flyScores) seen.flying |= fly.label->isVisible();
            seen.shaking |= layer->curScoreLabel && layer->curScoreLabel->getNumberOfRunningActions() > 0;
            // The frame is stored along with the points, so equal lists mean equal timing as well
            // as equal sums.
            if (layer->displayScore != shown) seen.counted.emplace_back(frame, layer->displayScore - shown);
            shown = layer->displayScore;
        }
        // Switched back so that the setting does not carry over into whatever runs next on this
        // engine.
        h.engine.setReducedMotion(false);
        return seen;
    };
    const Seen full = play(false), less = play(true);
    EXPECT_TRUE(full.flying);
    EXPECT_TRUE(full.shaking);
    EXPECT_FALSE(less.flying);
    EXPECT_FALSE(less.shaking);
    // Two empty lists would compare equal, so the full run must have counted something before the
    // comparison says anything.
    ASSERT_FALSE(full.counted.empty());
    EXPECT_EQ(less.counted, full.counted);
}

}  // namespace
}  // namespace gf::test
