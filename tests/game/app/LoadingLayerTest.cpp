// The loading screen: one sound, one sheet and one pool step a frame, the percentage, and the
// switch to the main menu exactly once.
#include <gtest/gtest.h>

#include "tests/game/app/MenuFixture.h"

namespace gf::test {
namespace {

// Drives the loading screen frame by frame and checks what each update gets done and when the main
// menu takes over. The menu needs both the 27 sounds handled and the tile pool full, so a test
// fills the pool at once to let the sounds decide the moment, or leaves it empty to let the pool
// decide. launchLoading comes first, because the launch creates the pool. Progress is partly held
// in static flags of LoadingLayer, which the base fixture resets before and after each test.
class LoadingLayerTest : public MenuTest {
protected:
    // Launches the game as the platform does: the loading screen is the first scene.
    LoadingLayer* launchLoading() {
        // launchWithoutLoading leaves this factory null, so it is set here rather than left to
        // whatever ran before.
        AppDelegate::firstLayerFactory = &AppDelegate::defaultFirstLayer;
        launch();
        auto* loading = find<LoadingLayer>();
        EXPECT_NE(loading, nullptr);
        return loading;
    }
    // Runs the pool's creation steps in a plain loop, with no frames in between, so the screen's
    // sound index stays where it was. A failed assertion here leaves just this helper, not the
    // calling test.
    void fillPool() {
        ASSERT_NE(gEnv->elementPool, nullptr);
        while (!gEnv->elementPool->InitFinish()) gEnv->elementPool->CreateElements();
    }
};

TEST_F(LoadingLayerTest, TablesHoldTheSoundsAndSheetsInOrder) {
    LoadingLayer::create();
    EXPECT_EQ(SoundArray[0], "plinkett_pang01.mp3");
    EXPECT_EQ(SoundArray[14], "plinkett_pang15.mp3");
    EXPECT_EQ(SoundArray[15], "plinkett_landing.mp3");
    // The music sits among the effects, so effects after it land one place earlier in the
    // preloaded list: entry 17 here becomes effect 16.
    EXPECT_EQ(SoundArray[16], "plinkett_bg.mp3");
    EXPECT_EQ(SoundArray[17], "plinkett_click2.mp3");
    EXPECT_EQ(SoundArray[20], "plinkett_levelcompelete.mp3");
    EXPECT_EQ(SoundArray[24], "plinkett2_ComboEnd4_en.mp3");
    EXPECT_EQ(SoundArray[25], "plinkett_menu.mp3");
    EXPECT_EQ(SoundArray[26], "shitouza.mp3");
    EXPECT_EQ(PlistFileArray[0], "gameui0.plist");
    EXPECT_EQ(PlistFileArray[1], "gameui1.plist");
}

TEST_F(LoadingLayerTest, WithAFullPoolTheMenuAppearsInThe27thUpdate) {
    LoadingLayer* loading = launchLoading();
    ASSERT_NE(loading, nullptr);
    fillPool();
    EXPECT_EQ(bridge.calls.front(), "playAd false");

    int lastPercent = -1;
    // The table's indexes run from 0 to 26, and each frame handles one entry, so after frame 26
    // one sound is still to come.
    for (int frame = 1; frame <= 26; ++frame) {
        h.frames(1);
        ASSERT_EQ(menu(), nullptr) << "frame " << frame;
        ASSERT_EQ(loading->soundIndex, frame);
        EXPECT_FALSE(LoadingLayer::bSoundFinish);
        // The label is missing when its layout is not built; the frame counting is still checked
        // then. The percentage is cut to a whole number: frame 1 gives 3, frame 26 gives 96.
        if (loading->percentLabel) {
            int percent = std::stoi(DialogSupport::getText(loading->percentLabel));
            EXPECT_EQ(percent, static_cast<int>(static_cast<float>(frame) / 27.0f * 100.0f));
            EXPECT_GE(percent, lastPercent);
            EXPECT_LT(percent, 100);
            lastPercent = percent;
        }
        if (frame == 2) {
            EXPECT_EQ(loading->sheetIndex, 2) << "both sheets load in the first two frames";
            EXPECT_NE(SpriteFrameCache::instance().getSpriteFrameByName("ks_button_sound1.png"), nullptr);
        }
    }
    // The frame that handles the last sound finishes, shows 100 and switches.
    h.frames(1);
    EXPECT_TRUE(LoadingLayer::bSoundFinish);
    EXPECT_TRUE(LoadingLayer::bChangeLayer);
    EXPECT_NE(menu(), nullptr) << "the menu runs after the 27th update";
    EXPECT_EQ(h.audio.preloadedMusic, std::vector<std::string>{"plinkett_bg.mp3"});
    // 27 entries less the one music file.
    ASSERT_EQ(h.audio.preloadedEffects.size(), 26u);
    EXPECT_EQ(h.audio.preloadedEffects[15], "plinkett_landing.mp3");
    EXPECT_EQ(h.audio.preloadedEffects[16], "plinkett_click2.mp3") << "entry 16 went to the music";
}

TEST_F(LoadingLayerTest, PercentReaches100WithTheLastSoundAndNeverPassesIt) {
    if (!haveContent({"percent.json"})) GTEST_SKIP() << "percent.json is not built yet";
    // The pool is left empty, so the screen stays after the sounds are done.
    LoadingLayer* loading = launchLoading();
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(loading->percentLabel, nullptr);
    // Keeps the layer alive, so that reading its label stays valid even if the screen were wrongly
    // replaced.
    Ref<LoadingLayer> keep(loading);
    // 40 frames go well past the 27 sounds but stay far short of the 180 that filling the pool
    // takes.
    for (int frame = 1; frame <= 40; ++frame) {
        h.frames(1);
        int percent = std::stoi(DialogSupport::getText(loading->percentLabel));
        EXPECT_LE(percent, 100);
        // Checked both ways: 100 must not show before the last sound, and must show from then on.
        EXPECT_EQ(percent == 100, LoadingLayer::bSoundFinish) << "frame " << frame;
    }
    EXPECT_EQ(menu(), nullptr);
}

TEST_F(LoadingLayerTest, FromAnEmptyPoolTheMenuAppearsWhenThePoolIsFullAndOnlyOnce) {
    LoadingLayer* loading = launchLoading();
    ASSERT_NE(loading, nullptr);
    TileSpritePool* pool = gEnv->elementPool;
    ASSERT_NE(pool, nullptr);
    Ref<LoadingLayer> keep(loading);  // to count its frames after the scene is gone

    int frames = 0;
    // The limit of 400 ends the loop if the menu does not come. The check inside runs before each
    // step, so the menu has to appear in the same frame that completes the pool.
    while (!menu() && frames < 400) {
        ASSERT_FALSE(pool->InitFinish()) << "the pool filled in frame " << frames << " but no menu";
        h.frames(1);
        ++frames;
    }
    ASSERT_NE(menu(), nullptr);
    EXPECT_TRUE(pool->InitFinish());
    // 30 tiles of each of six colours, one a frame: the tiles decide.
    EXPECT_EQ(frames, 180);
    for (int type = 0; type < 6; ++type) EXPECT_EQ(pool->elementCount(type), 30);

    // Updates that still reach the old layer (say, through a fade) never switch again.
    MainMenuLayer* first = menu();
    // The old layer has left the running scene, so its update is called by hand; the reference
    // taken above keeps it valid. The two frames after it give a wrongly requested scene change
    // time to show.
    loading->update(1.0f / 60);
    loading->update(1.0f / 60);
    h.frames(2);
    EXPECT_EQ(menu(), first);
    EXPECT_EQ(h.audio.musicStarts, 1) << "one menu started its music";
}

TEST_F(LoadingLayerTest, ScreenShowsItsPictureAnimationAndPercent) {
    if (!haveContent({"percent.json", "loading_1.ExportJson"})) GTEST_SKIP() << "loading content is not built yet";
    LoadingLayer* loading = launchLoading();
    ASSERT_NE(loading, nullptr);
    EXPECT_NE(ArmatureDataManager::instance().getArmatureData("jl_shikuai_1"), nullptr);
    EXPECT_NE(ArmatureDataManager::instance().getArmatureData("zuma_huang"), nullptr);
    auto* spinner = findIn<Armature>(loading);
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->getArmatureName(), "loading_1");
    EXPECT_EQ(spinner->getAnimation()->getCurrentMovementID(), "Animation1");
    EXPECT_EQ(spinner->getLocalZOrder(), 1);
    bool picture = false;
    for (Node* c : loading->getChildren()) {
        if (auto* s = dynamic_cast<Sprite*>(c); s && s->getTexture() && s->getTexture()->name() == "loading_di.jpg") {
            picture = true;
            EXPECT_EQ(s->getLocalZOrder(), 0);
            // The picture has to span the window's width after scaling; half a unit is allowed for
            // rounding.
            EXPECT_GE(s->getContentSize().width * s->getScale(), h.engine.getWinSize().width - 0.5f);
        }
    }
    EXPECT_TRUE(picture);
}

}  // namespace
}  // namespace gf::test
