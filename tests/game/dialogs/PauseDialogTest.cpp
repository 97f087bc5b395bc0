// The level mode's pause panel: it blocks the board, switches sound, music and touch mode, and
// leaves to the menu saving the level.
#include <gtest/gtest.h>

#include "game/dialogs/PauseDialog.h"
#include "game/dialogs/ContinueLevelDialog.h"
#include "tests/game/app/MenuFixture.h"

namespace gf::test {
namespace {

class PauseDialogTest : public MenuTest {
protected:
    void SetUp() override {
        if (!haveContent({"pause.ExportJson", "login.ExportJson"})) GTEST_SKIP() << "the layouts are not built yet";
        setBonusCollectedToday(true);
        launchWithoutLoading();
        level = playStandIn(kModeCasual);
    }
    PauseDialog* open() {
        auto* pause = PauseDialog::create();
        level->addChild(pause, 3000);
        h.frames(1);
        return pause;
    }
    StandInModeLayer* level = nullptr;
};

TEST_F(PauseDialogTest, PanelDimsTheBoardAndSwallowsItsTaps) {
    PauseDialog* pause = open();
    ASSERT_NE(pause->pauseRoot, nullptr);
    ASSERT_NE(pause->pauseMask, nullptr);
    EXPECT_TRUE(pause->pauseMask->isVisible());
    EXPECT_FLOAT_EQ(pause->pauseMask->getScale(), h.engine.getVisibleSize().height / 128.0f);
    h.seconds(0.25);
    EXPECT_EQ(pause->pauseRoot->getOpacity(), 255) << "faded in from 100";

    for (Vec2 p : {Vec2(20, 20), Vec2(620, 600), Vec2(600, 1100)}) {  // off the panel's buttons
        h.tap(p);
        h.frames(1);
    }
    EXPECT_EQ(level->touches, 0) << "the board hears nothing while the panel is open";

    tapWidget(pause->pauseRoot, "btncontinue");
    EXPECT_EQ(level->getChildrenCount(), 0u) << "continue closes the panel";
    h.tap({320, 400});
    h.frames(1);
    EXPECT_EQ(level->touches, 1);
    EXPECT_EQ(level->gameState, 0);
}

TEST_F(PauseDialogTest, TouchModeSwitchIsSavedAtOnce) {
    ASSERT_EQ(Profile::getClickPattern(), 1);
    PauseDialog* pause = open();
    EXPECT_EQ(normalImage(pause, "btnclick"), "zt_dianji_1.png");
    tapWidget(pause->pauseRoot, "btnclick");
    EXPECT_EQ(Profile::getClickPattern(), 0);
    EXPECT_EQ(storedProfile(h.store).clickPattern, 0) << "stored before the panel closes";
    EXPECT_EQ(normalImage(pause, "btnclick"), "zt_dianji_2.png");
    tapWidget(pause->pauseRoot, "btnclick");
    EXPECT_EQ(storedProfile(h.store).clickPattern, 1);
    EXPECT_EQ(normalImage(pause, "btnclick"), "zt_dianji_1.png");

    // A panel opened in select-then-burst mode shows it.
    Profile::setClickPattern(0);
    tapWidget(pause->pauseRoot, "btncontinue");
    EXPECT_EQ(normalImage(open(), "btnclick"), "zt_dianji_2.png");
}

TEST_F(PauseDialogTest, SoundAndMusicSwitchesUseThePanelsPictures) {
    PauseDialog* pause = open();
    EXPECT_EQ(normalImage(pause, "btnsound"), "zt_button_sound1.png");
    EXPECT_EQ(normalImage(pause, "btnmusic"), "zt_button_yinyue1.png");
    tapWidget(pause->pauseRoot, "btnsound");
    tapWidget(pause->pauseRoot, "btnmusic");
    EXPECT_EQ(h.store.getInt("soundeffect", 1), 0);
    EXPECT_EQ(h.store.getInt("soundmusic", 1), 0);
    EXPECT_FLOAT_EQ(h.audio.effectsVolume, 0.0f);
    EXPECT_FLOAT_EQ(h.audio.musicVolume, 0.0f);
    EXPECT_EQ(normalImage(pause, "btnsound"), "zt_button_sound2.png");
    EXPECT_EQ(normalImage(pause, "btnmusic"), "zt_button_yinyue2.png");
    tapWidget(pause->pauseRoot, "btnmusic");
    EXPECT_FLOAT_EQ(h.audio.musicVolume, 0.2f);
    EXPECT_EQ(normalImage(pause, "btnmusic"), "zt_button_yinyue1.png");
}

TEST_F(PauseDialogTest, LeavingSavesTheLevelUnlessItsEndIsRunning) {
    struct Case {
        int gameState;
        bool saves;
    } cases[] = {{0, true}, {1, true}, {3, false}, {4, false}, {5, true}};
    for (const Case& c : cases) {
        level = playStandIn(kModeCasual);
        level->gameState = c.gameState;
        Profile::setCurLevel(1);
        Profile::setCurScore(0);
        Profile::resetMatrixData();
        Profile::saveData();
        bridge.calls.clear();
        PauseDialog* pause = open();
        tapWidget(pause->pauseRoot, "btnrate");
        EXPECT_EQ(level->saves, c.saves ? 1 : 0) << "state " << c.gameState;
        EXPECT_EQ(storedProfile(h.store).curLevel, c.saves ? 4 : 1) << "state " << c.gameState;
        EXPECT_EQ(storedProfile(h.store).curScore, c.saves ? 3210 : 0);
        EXPECT_EQ(countCalls("showFullAd"), 1);
        EXPECT_NE(menu(), nullptr) << "the menu fades in";
        settle();
        EXPECT_EQ(StandInModeLayer::live.size(), 0u) << "the level is gone";
    }

    // The saved level makes the menu's level button offer to continue.
    Profile::setCurLevel(4);
    tapWidget(h.scene(), "btncasual");
    EXPECT_NE(find<ContinueLevelDialog>(), nullptr);
}

}  // namespace
}  // namespace gf::test
