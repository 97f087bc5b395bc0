// Keyboard play: the board's cursor and Enter as a touch on its cell, the shortcuts of the
// classic screen, Escape in each screen, the dialogs' focus, and a touch hiding the cursor.
#include <gtest/gtest.h>

#include "game/dialogs/DailyBonusDialog.h"
#include "game/dialogs/DealDialog.h"
#include "game/dialogs/HelpDialog.h"
#include "game/dialogs/PauseDialog.h"
#include "game/modes/LevelModeLayer.h"
#include "tests/game/modes/ModeFixture.h"

namespace gf::test {
namespace {

class KeyboardPlayTest : public ModeTest {
protected:
    void moveCursorTo(BoardLayer* layer, int row, int col) {
        if (!layer->cursorShown()) key(KeyCode::Left);  // the first arrow shows the cursor
        while (layer->cursorCol > col) key(KeyCode::Left);
        while (layer->cursorCol < col) key(KeyCode::Right);
        while (layer->cursorRow > row) key(KeyCode::Down);
        while (layer->cursorRow < row) key(KeyCode::Up);
    }
};

TEST_F(KeyboardPlayTest, TheArrowsShowAndMoveTheCursorAndEnterBurstsAsATouchThere) {
    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    BoardFixture::setBoard(layer, {"114", "2234"});
    EXPECT_FALSE(layer->cursorShown());
    key(KeyCode::Up);
    EXPECT_TRUE(layer->cursorShown());
    EXPECT_EQ(layer->cursorRow, 7) << "the first arrow only shows the cursor";
    EXPECT_EQ(layer->cursorCol, 6);
    ASSERT_NE(layer->cursorSprite, nullptr);
    h.frames(1);
    EXPECT_TRUE(layer->cursorSprite->isVisible());
    EXPECT_EQ(layer->cursorSprite->getPosition(), layer->positionOfElement(7, 6));

    // The cursor stops at the edges of the board.
    for (int i = 0; i < 20; ++i) key(KeyCode::Left);
    for (int i = 0; i < 20; ++i) key(KeyCode::Down);
    EXPECT_EQ(layer->cursorRow, 0);
    EXPECT_EQ(layer->cursorCol, 0);

    // Enter on the 2s of the bottom row bursts them, as a tap on that cell does.
    key(KeyCode::Enter);
    ASSERT_TRUE(settleBoard(layer));
    EXPECT_EQ(BoardFixture::picture(layer), (Picture{"..4.", "1134"}));
    EXPECT_EQ(layer->displayScore, 20);
    // Space taps too: the 1s that fell onto the bottom row.
    moveCursorTo(layer, 0, 1);
    key(KeyCode::Space);
    ASSERT_TRUE(h.until([layer] { return layer->displayScore >= 40; }, 5));
    EXPECT_EQ(layer->displayScore, 40);

    // A touch hides the cursor; the next arrow shows it again where it was.
    h.tap({5, 5});
    h.frames(2);
    EXPECT_FALSE(layer->cursorShown());
    EXPECT_FALSE(layer->cursorSprite->isVisible());
    key(KeyCode::Right);
    EXPECT_TRUE(layer->cursorShown());
    EXPECT_EQ(layer->cursorCol, 1);
}

TEST_F(KeyboardPlayTest, CtrlZUndoesCtrlYAndShiftCtrlZRedoAndCtrlNDealsANewBoard) {
    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    BoardFixture::setBoard(layer, {"4", "3", "11", "2234"});
    tapCell(layer, 1, 0);
    ASSERT_TRUE(settleBoard(layer));
    tapCell(layer, 0, 0);
    ASSERT_TRUE(settleBoard(layer));
    const Picture afterTwo = BoardFixture::picture(layer);
    ASSERT_EQ(layer->displayScore, 40);

    ctrlKey(KeyCode::letter('z'));
    ctrlKey(KeyCode::letter('z'));
    EXPECT_EQ(layer->displayScore, 0);
    EXPECT_EQ(layer->session().undoDepth(), 0);
    key(KeyCode::letter('z'));  // without Ctrl: nothing
    EXPECT_EQ(layer->session().redoDepth(), 2);
    ctrlKey(KeyCode::letter('y'));
    ASSERT_TRUE(settleBoard(layer));
    ctrlKey(KeyCode::letter('z'), true);
    ASSERT_TRUE(settleBoard(layer));
    EXPECT_EQ(BoardFixture::picture(layer), afterTwo);
    EXPECT_EQ(layer->displayScore, 40);

    const std::uint32_t dealBefore = layer->deal().number();
    ctrlKey(KeyCode::letter('n'));
    ASSERT_TRUE(h.until([layer] { return layer->gameState == 0; }, 5));
    EXPECT_EQ(BoardFixture::tileCount(layer), 168);
    EXPECT_NE(layer->deal().number(), dealBefore);
    EXPECT_EQ(layer->displayScore, 0);
}

TEST_F(KeyboardPlayTest, EscapeLeavesTheClassicScreenAsItsMenuButtonDoesAndKeepsTheGame) {
    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    BoardFixture::setBoard(layer, {"114", "2234"});
    tapCell(layer, 1, 0);
    ASSERT_TRUE(settleBoard(layer));
    key(KeyCode::EscapeKey);
    EXPECT_TRUE(h.engine.isInTransition());
    settle();
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(Profile::classicMatrixProgressValid) << "the board was saved";
    EXPECT_EQ(Profile::playerData.classicCurScore, 20);
    // On the menu Escape does nothing.
    key(KeyCode::EscapeKey);
    h.frames(2);
    EXPECT_FALSE(h.engine.isInTransition());
    EXPECT_NE(menu(), nullptr);
}

TEST_F(KeyboardPlayTest, InTheLevelModeEscapePausesAndTheDialogTakesTheKeys) {
    h.store.setInt(HelpDialog::kSeenKey, 1);  // the help has opened once before
    auto* layer = open<LevelModeLayer>();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(h.until([layer] { return layer->gameState == 0; }, 5));
    key(KeyCode::EscapeKey);
    PauseDialog* pause = find<PauseDialog>();
    ASSERT_NE(pause, nullptr);
    // Opened with a key, the dialog shows its focus on the first button at once; the arrows move
    // it and do not reach the board under the dialog.
    h.frames(1);
    ASSERT_NE(pause->keyFocus().shownFocus(), nullptr);
    EXPECT_EQ(pause->keyFocus().shownFocus()->getName(), "btncontinue");
    const int row = layer->cursorRow;
    key(KeyCode::Down);
    EXPECT_EQ(pause->keyFocus().shownFocus()->getName(), "btnsound");
    EXPECT_EQ(layer->cursorRow, row);
    const bool soundBefore = Profile::SoundOn;
    key(KeyCode::Enter);
    EXPECT_NE(Profile::SoundOn, soundBefore) << "Enter pressed the sound switch";
    key(KeyCode::Tab);
    EXPECT_EQ(pause->keyFocus().shownFocus()->getName(), "btnmusic");
    h.engine.queueKeyPressed(KeyCode::Shift);
    key(KeyCode::Tab);
    h.engine.queueKeyReleased(KeyCode::Shift);
    EXPECT_EQ(pause->keyFocus().shownFocus()->getName(), "btnsound");
    // Escape continues, as the continue button does; the level goes on.
    key(KeyCode::EscapeKey);
    EXPECT_EQ(find<PauseDialog>(), nullptr);
    EXPECT_EQ(find<LevelModeLayer>(), layer);
    EXPECT_FALSE(h.engine.isInTransition());
}

TEST_F(KeyboardPlayTest, TheMenuIsPlayedWithTheKeys) {
    h.engine.replaceScene(MainMenuLayer::createScene());
    h.frames(1);
    MainMenuLayer* m = menu();
    ASSERT_NE(m, nullptr);
    key(KeyCode::Down);  // shows the focus on the first button
    EXPECT_EQ(m->menuFocus.shownFocus()->getName(), "btndaily");
    key(KeyCode::Down);
    EXPECT_EQ(m->menuFocus.shownFocus()->getName(), "btnclassic");
    key(KeyCode::Down);
    key(KeyCode::Down);
    EXPECT_EQ(m->menuFocus.shownFocus()->getName(), "btnsurvival");
    key(KeyCode::Enter);
    settle();
    EXPECT_NE(find<SurvivalModeLayer>(), nullptr);
}

// In a grid the arrows go that way on the screen (Down goes down, not on along the order); the
// screen's ring and the board's cursor hide under a dialog, so only one thing shows the keys.
TEST_F(KeyboardPlayTest, ArrowsMoveThroughGridsAndOnlyTheTopDialogShowsTheFocus) {
    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    key(KeyCode::Up);
    ASSERT_TRUE(layer->cursorShown());
    DealDialog* deal = DealDialog::open(layer, 0, 0, [](std::uint32_t) {});
    settle();
    EXPECT_FALSE(layer->cursorShown()) << "the board's cursor under the dialog";
    // The keys in use, the dialog shows its focus on PLAY at once.
    ASSERT_NE(deal->keyFocus().shownFocus(), nullptr);
    EXPECT_EQ(deal->keyFocus().shownFocus()->getName(), "btnplay");
    struct Step {
        int key;
        const char* to;
    };
    // From PLAY along the order to 1; then down and across the keypad.
    for (const Step& step : {Step{KeyCode::Tab, "key1"}, Step{KeyCode::Right, "key2"}, Step{KeyCode::Down, "key5"},
                             Step{KeyCode::Down, "key8"}, Step{KeyCode::Down, "key0"}, Step{KeyCode::Right, "keydel"},
                             Step{KeyCode::Up, "key9"}, Step{KeyCode::Left, "key8"}}) {
        key(step.key);
        ASSERT_NE(deal->keyFocus().shownFocus(), nullptr);
        EXPECT_EQ(deal->keyFocus().shownFocus()->getName(), step.to);
    }
    EXPECT_EQ(layer->screenFocus.shownFocus(), nullptr) << "the screen's ring under the dialog";
    deal->removeFromParent();
    h.frames(1);
    key(KeyCode::Up);
    EXPECT_TRUE(layer->cursorShown()) << "the board's cursor again once the dialog is gone";

    // The daily bonus: nine stones, three by three; Down from the first goes to the fourth.
    h.engine.replaceScene(MainMenuLayer::createScene());
    settle();
    auto* bonus = createNode<DailyBonusDialog>();
    ASSERT_NE(bonus, nullptr);
    h.scene()->addChild(bonus, 100);
    h.seconds(1.5);
    key(KeyCode::Down);  // shows the focus
    ui::Widget* first = bonus->keyFocus().shownFocus();
    ASSERT_NE(first, nullptr);
    key(KeyCode::Down);
    ui::Widget* below = bonus->keyFocus().shownFocus();
    ASSERT_NE(below, nullptr);
    EXPECT_NEAR(below->getWorldPosition().x, first->getWorldPosition().x, 1);
    EXPECT_LT(below->getWorldPosition().y, first->getWorldPosition().y - 50);
    EXPECT_EQ(menu()->menuFocus.shownFocus(), nullptr) << "the menu's ring under the bonus";
}

TEST_F(KeyboardPlayTest, EscapeWithAPlayItemTakenUpPutsItDownAndASecondEscapePauses) {
    h.store.setInt(HelpDialog::kSeenKey, 1);
    auto* layer = open<LevelModeLayer>();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(h.until([layer] { return layer->gameState == 0; }, 5));
    key(KeyCode::digit(1));
    ASSERT_NE(layer->itemMode, itemmode::kNone);
    key(KeyCode::EscapeKey);
    EXPECT_EQ(layer->itemMode, itemmode::kNone);
    EXPECT_EQ(find<PauseDialog>(), nullptr);
    key(KeyCode::EscapeKey);
    EXPECT_NE(find<PauseDialog>(), nullptr);
}

}  // namespace
}  // namespace gf::test
