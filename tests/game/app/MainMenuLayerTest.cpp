// The main menu: music and coins, the three mode buttons, the sound and music switches, the
// store page and the leaderboards, and the daily bonus when it is due.
#include <gtest/gtest.h>

#include "game/dialogs/DailyBonusDialog.h"
#include "game/dialogs/ContinueLevelDialog.h"
#include "tests/game/app/MenuFixture.h"

namespace gf::test {
namespace {

class LoginLayerTest : public MenuTest {
protected:
    // Skipping here also skips the test's body. The bonus counts as collected by default, so that
    // its dialog does not open over the menu and take the taps.
    void SetUp() override {
        if (!haveContent({"login.ExportJson"})) GTEST_SKIP() << "login.ExportJson is not built yet";
        setBonusCollectedToday(true);
    }
    MainMenuLayer* start() {
        launchWithoutLoading();
        MainMenuLayer* m = showMenu();
        EXPECT_NE(m, nullptr);
        return m;
    }
    // The image a switch button shows tells its state. A missing button gives a text that matches
    // no image, so the comparison fails instead of crashing. Within this class this version hides
    // the base fixture's two-argument one.
    std::string normalImage(const char* button) const {
        auto* b = dynamic_cast<ui::Button*>(ui::Widget::seekByName(h.scene(), button));
        return b ? b->getNormalName() : "(no button)";
    }
};

TEST_F(LoginLayerTest, MenuStartsTheMusicShowsCoinsAndLaysOutTheCorners) {
    MainMenuLayer* m = start();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(h.audio.musicFile, "plinkett_bg.mp3");
    EXPECT_TRUE(h.audio.musicLoop);
    EXPECT_FLOAT_EQ(h.audio.musicVolume, 0.2f);
    ASSERT_NE(m->coinLabel, nullptr);
    EXPECT_EQ(DialogSupport::getText(m->coinLabel), "500");
    EXPECT_EQ(countCalls("playAd true"), 1);

    Size vs = h.engine.getVisibleSize();
    ui::Widget* middle = ui::Widget::seekByName(m, "middle");
    ASSERT_NE(middle, nullptr);
    EXPECT_FLOAT_EQ(middle->getPositionX(), vs.width * 0.5f);
    // The top corners stand at the canvas's top corners, whatever its height.
    EXPECT_EQ(ui::Widget::seekByName(m, "middle_top_left")->getWorldPosition(), Vec2(0, vs.height));
    EXPECT_EQ(ui::Widget::seekByName(m, "middle_top_right")->getWorldPosition(), Vec2(vs.width, vs.height));

    // The menu follows coin changes while it lives and leaves the listeners with its scene.
    Profile::addCoins(25);
    EXPECT_EQ(DialogSupport::getText(m->coinLabel), "525");
    // Replacing the scene lets the menu go, and the two frames give the change time to finish. A
    // listener left behind would still be told of coin changes after its menu was gone.
    h.engine.replaceScene(Scene::create());
    h.frames(2);
    EXPECT_TRUE(Profile::coinChangeListenerArray.empty());
}

TEST_F(LoginLayerTest, SwitchImagesFollowTheStoredSwitches) {
    struct Case {
        int sound, music;
        const char* soundImage;
        const char* musicImage;
    } cases[] = {{1, 1, "ks_button_sound1.png", "ks_button_yinyue1.png"},
                 {0, 1, "ks_button_sound2.png", "ks_button_yinyue1.png"},
                 {1, 0, "ks_button_sound1.png", "ks_button_yinyue2.png"}};
    for (const Case& c : cases) {
        // The switches are stored after the reset and before the launch, so each case starts from
        // its own values.
        freshProcess();
        h.store.setInt("soundeffect", c.sound);
        h.store.setInt("soundmusic", c.music);
        start();
        EXPECT_EQ(normalImage("btnsound"), c.soundImage);
        EXPECT_EQ(normalImage("btnmusic"), c.musicImage);
        EXPECT_FLOAT_EQ(h.audio.musicVolume, c.music ? 0.2f : 0.0f);
    }
}

TEST_F(LoginLayerTest, SwitchingSoundOffStoresZeroAndFlushesAtOnce) {
    start();
    // Compared after the tap, so the test demands exactly one flush for one switch, whatever the
    // launch flushed before.
    int flushes = h.store.flushCount;
    tapWidget(h.scene(), "btnsound");
    EXPECT_FALSE(Profile::SoundOn);
    // The fallback is the opposite of the expected value, so a key that was not written fails the
    // check. The later checks of stored switches do the same.
    EXPECT_EQ(h.store.getInt("soundeffect", 1), 0);
    EXPECT_EQ(h.store.flushCount, flushes + 1);
    EXPECT_FLOAT_EQ(h.audio.effectsVolume, 0.0f);
    EXPECT_EQ(normalImage("btnsound"), "ks_button_sound2.png");
    EXPECT_EQ(h.audio.countEffect("plinkett_click2.mp3"), 1) << "the click is heard when switching off";

    // The next launch starts with sound effects off.
    Profile::resetForTests();
    // Asking for the profile after the reset loads it again from the store, which shows that the
    // zero was really kept.
    Profile::getInstance();
    EXPECT_FALSE(Profile::SoundOn);

    Profile::SoundOn = false;
    // The same menu is still on screen, so this second tap turns the sound back on.
    tapWidget(h.scene(), "btnsound");
    EXPECT_TRUE(Profile::SoundOn);
    EXPECT_EQ(h.store.getInt("soundeffect", 0), 1);
    EXPECT_FLOAT_EQ(h.audio.effectsVolume, 0.8f);
    EXPECT_EQ(normalImage("btnsound"), "ks_button_sound1.png");
    EXPECT_EQ(h.audio.countEffect("plinkett_click2.mp3"), 1) << "and not when switching on";
}

TEST_F(LoginLayerTest, SwitchingMusicOnGivesVolumePointTwoAndKeepsItPlaying) {
    // The menu starts its music even with the switch off, at volume 0, so switching on has to
    // change the volume alone.
    h.store.setInt("soundmusic", 0);
    start();
    EXPECT_FLOAT_EQ(h.audio.musicVolume, 0.0f);
    int flushes = h.store.flushCount;
    tapWidget(h.scene(), "btnmusic");
    EXPECT_TRUE(Profile::MusicOn);
    EXPECT_FLOAT_EQ(h.audio.musicVolume, 0.2f) << "not the 1.0 of launch";
    EXPECT_EQ(h.store.getInt("soundmusic", 0), 1);
    EXPECT_EQ(h.store.flushCount, flushes + 1);
    EXPECT_EQ(normalImage("btnmusic"), "ks_button_yinyue1.png");

    tapWidget(h.scene(), "btnmusic");
    EXPECT_FALSE(Profile::MusicOn);
    EXPECT_FLOAT_EQ(h.audio.musicVolume, 0.0f);
    EXPECT_EQ(h.store.getInt("soundmusic", 1), 0);
    EXPECT_EQ(h.audio.musicFile, "plinkett_bg.mp3") << "the music keeps playing, silenced";
    // Still one start after switching on and off again: the switch neither stops nor restarts the
    // track.
    EXPECT_EQ(h.audio.musicStarts, 1);
}

TEST_F(LoginLayerTest, ClassicAndSurvivalButtonsOpenTheirModeThroughAFade) {
    struct Case {
        const char* button;
        int mode;
    } cases[] = {{"btnclassic", kModeClassic}, {"btnsurvival", kModeSurvive}};
    for (const Case& c : cases) {
        start();
        // Drops the sounds of the launch and the menu, so that the list below holds the tap's
        // click alone.
        h.audio.clear();
        tapWidget(h.scene(), c.button);
        EXPECT_EQ(StandInModeLayer::created[c.mode], 1) << c.button;
        auto* mode = find<StandInModeLayer>();
        ASSERT_NE(mode, nullptr) << c.button;
        EXPECT_EQ(mode->mode, c.mode);
        // Has to be looked at before settle, which runs long enough for the fade to end.
        EXPECT_TRUE(h.engine.isInTransition()) << "a fade, not a cut";
        EXPECT_EQ(h.audio.effectFiles(), std::vector<std::string>{"plinkett_click2.mp3"});
        settle();
        // The next case expects a count of 1 again.
        StandInModeLayer::resetCounts();
    }
}

TEST_F(LoginLayerTest, LevelButtonGoesStraightInWithoutProgressAndAsksWithIt) {
    struct Case {
        const char* what;
        int level;
        bool board;
        bool asks;
    } cases[] = {{"fresh profile", 1, false, false},
                 {"a level reached", 2, false, true},
                 {"a saved board", 1, true, true}};
    for (const Case& c : cases) {
        freshProcess();
        // The launch and the menu are separate steps here, because the progress has to be put in
        // the profile between them.
        launchWithoutLoading();
        Profile::setCurLevel(c.level);
        // One filled cell is enough to count as a saved board, even at level 1, where the level
        // alone would not cause a question.
        if (c.board) Profile::playerMatrixData.casualMatrix[55] = 3;
        Profile::saveData();
        MainMenuLayer* m = showMenu();
        ASSERT_NE(m, nullptr);
        tapWidget(h.scene(), "btncasual");
        EXPECT_EQ(StandInModeLayer::created[kModeCasual], c.asks ? 0 : 1) << c.what;
        auto* tips = find<ContinueLevelDialog>();
        EXPECT_EQ(tips != nullptr, c.asks) << c.what;
        if (tips) {
            EXPECT_EQ(tips->getParent(), m);
            // Well above the daily bonus, which opens at 100.
            EXPECT_EQ(tips->getLocalZOrder(), 3000);
            EXPECT_EQ(menu(), m) << "the menu stays";
        }
        EXPECT_GE(h.audio.countEffect("plinkett_click2.mp3"), 1);
        settle();
    }
}

TEST_F(LoginLayerTest, StoreAndLeaderboardButtons) {
    Profile::getInstance();
    start();
    // Three different scores, so that a score sent to the wrong leaderboard shows. They are set
    // after the launch, which loads the profile.
    Profile::playerData.casualMaxScore = 11;
    Profile::playerData.classicMaxScore = 22;
    Profile::playerData.surviveMaxScore = 33;
    bridge.calls.clear();
    h.audio.clear();
    tapWidget(h.scene(), "btnfbleader");
    ASSERT_EQ(bridge.calls.size(), 1u);
    EXPECT_EQ(bridge.calls[0].rfind("openURL https://", 0), 0u);
    EXPECT_TRUE(h.audio.effects.empty()) << "no click for the store page";

    bridge.calls.clear();
    tapWidget(h.scene(), "btnleaderboard");
    // The order matters: survival, classic and level scores are all reported before the
    // leaderboards open.
    std::vector<std::string> expected = {"reportScore CgkIq8n1xMQbEAIQAw 33", "reportScore CgkIq8n1xMQbEAIQAg 22",
                                         "reportScore CgkIq8n1xMQbEAIQAQ 11", "showLeaderboards"};
    EXPECT_EQ(bridge.calls, expected);
    EXPECT_EQ(h.audio.countEffect("plinkett_click2.mp3"), 1);
}

TEST_F(LoginLayerTest, DailyBonusOpensHalfASecondAfterTheMenuWhenDue) {
    // SetUp stored 20 March 2027, the fixed today; this moves the stored day back to 19, so the
    // last bonus was yesterday's.
    setBonusCollectedToday(false);
    MainMenuLayer* m = start();
    ASSERT_NE(m, nullptr);
    // Showing the menu already took one frame, so this check falls at about 0.42 seconds and the
    // next at about 0.57, on either side of the half second.
    h.seconds(0.4);
    EXPECT_EQ(find<DailyBonusDialog>(), nullptr);
    h.seconds(0.15);
    auto* bonus = find<DailyBonusDialog>();
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(bonus->getParent(), m);
    EXPECT_EQ(bonus->getLocalZOrder(), 100);

    // Collected today: a new menu the same day opens no bonus.
    setBonusCollectedToday(true);
    showMenu();
    // Twice the delay, so a bonus that was still due would have opened by now.
    h.seconds(1);
    EXPECT_EQ(find<DailyBonusDialog>(), nullptr);
}

}  // namespace
}  // namespace gf::test
