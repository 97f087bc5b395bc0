// Start-up and the application's life cycle: the launch steps, the geometry of tall and wide
// screens, going to the background and coming back.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "engine/assets/FileSystem.h"
#include "engine/core/Services.h"
#include "engine/store/SqliteStore.h"
#include "tests/game/StateFixture.h"

namespace gf::test {
namespace {

class AppDelegateTest : public StateTest {};

TEST_F(AppDelegateTest, LaunchSetsUpTheEngineProfileAndEnvironment) {
    h.audio.setMusicVolume(0.3f);
    AppDelegate::fixedSeed = 4242;
    ASSERT_TRUE(h.engine.launch(&delegate));
    EXPECT_EQ(Random::currentSeed(), 4242u);
    EXPECT_FLOAT_EQ(static_cast<float>(h.engine.getAnimationInterval()), 1.0f / 60.0f);
    EXPECT_EQ(FileSystem::searchPaths(),
              (std::vector<std::string>{"res/common", "res/effect", "res/effect3", "res/elements", "res/gameui",
                                        "res/loading", "res/sound", "res/sounds"}));
    EXPECT_EQ(h.audio.getMusicVolume(), 1.0f);
    EXPECT_EQ(gEnv, &gEnvObj);
    EXPECT_EQ(gEnv->settingsStore, &h.store);
    EXPECT_EQ(gEnv->audioEngine, &h.audio);
    EXPECT_EQ(Profile::playerData.coins, 500) << "the profile is loaded";
    ASSERT_NE(h.scene(), nullptr);
    EXPECT_EQ(h.scene()->getChildrenCount(), 0u) << "no first layer yet: the first scene is empty";
    EXPECT_FLOAT_EQ(VisibleRect::getWinHeight(), 1136.0f) << "lazyInit ran";
}

TEST_F(AppDelegateTest, AThemesPicturesAreSearchedBeforeTheFoldersTheyStandInFor) {
    h.store.setInt("theme", 2);
    ASSERT_TRUE(h.engine.launch(&delegate));
    std::vector<std::string> expected;
    for (const char* folder : {"common", "effect", "effect3", "elements", "gameui", "loading", "sound", "sounds"}) {
        expected.push_back(std::string("res/themes/contrast/") + folder);
        expected.push_back(std::string("res/") + folder);
    }
    EXPECT_EQ(FileSystem::searchPaths(), expected);
    EXPECT_EQ(Profile::themeInUse, 2);
}

TEST_F(AppDelegateTest, FirstSceneHoldsTheFirstLayerOnlyWhenItWasMade) {
    AppDelegate::firstLayerFactory = [] { return Layer::create(); };
    launch();
    ASSERT_NE(h.scene(), nullptr);
    EXPECT_EQ(h.scene()->getChildrenCount(), 1u);
    h.frames(2);
    EXPECT_EQ(h.scene()->getChildrenCount(), 1u) << "the scene holds its layer";
}

TEST_F(AppDelegateTest, FailedFirstLayerLeavesAnEmptyScene) {
    AppDelegate::firstLayerFactory = []() -> Layer* { return nullptr; };
    launch();
    ASSERT_NE(h.scene(), nullptr);
    EXPECT_EQ(h.scene()->getChildrenCount(), 0u);
}

TEST_F(AppDelegateTest, WithoutAFixedSeedTheTimeSeedsTheGenerator) {
    Random::seed(1);
    std::int64_t before = Clock::nowSeconds();
    ASSERT_TRUE(h.engine.launch(&delegate));
    std::int64_t after = Clock::nowSeconds();
    std::uint32_t seed = Random::currentSeed();
    EXPECT_TRUE(seed == static_cast<std::uint32_t>(before) || seed == static_cast<std::uint32_t>(after)) << seed;
}

struct Geometry {
    const char* shape;
    Size frame;
    Size design;  // the box the frame's shape shows whole
    float visibleWidth, visibleHeight;
};

class LaunchGeometryTest : public ::testing::TestWithParam<Geometry> {
protected:
    LaunchGeometryTest() { resetGameState(); }
    ~LaunchGeometryTest() override { resetGameState(); }
};

TEST_P(LaunchGeometryTest, TheCanvasHoldsTheBoxOfTheScreensShapeAndReachesEveryEdge) {
    const Geometry& g = GetParam();
    Harness h(g.frame);
    AppDelegate delegate;
    AppDelegate::fixedSeed = 1;
    ASSERT_TRUE(h.engine.launch(&delegate));
    const View& view = h.engine.getView();
    EXPECT_EQ(view.getDesignResolutionSize(), g.design);
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::ShowAll);
    EXPECT_NEAR(view.getVisibleSize().width, g.visibleWidth, 0.01);
    EXPECT_NEAR(view.getVisibleSize().height, g.visibleHeight, 0.01);
    EXPECT_NEAR(view.getCanvasOffset().x, 0, 1e-3);
    EXPECT_NEAR(view.getCanvasOffset().y, 0, 1e-3);
    EXPECT_NEAR(VisibleRect::getWinWidth(), g.visibleWidth, 0.01);
    EXPECT_NEAR(VisibleRect::getWinHeight(), g.visibleHeight, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, LaunchGeometryTest,
    ::testing::Values(
        // Portrait: the full width of 640, the height as the shape gives it (at least 1080).
        Geometry{"9x16", {720, 1280}, {640, 1080}, 640, 1137.78f},
        Geometry{"1x2", {1080, 2160}, {640, 1080}, 640, 1280},
        Geometry{"3x4", {384, 512}, {640, 1080}, 810, 1080},
        // Landscape: the full height of 780, the width as the shape gives it.
        Geometry{"phoneSideways", {844, 390}, {1040, 780}, 1688, 780},
        Geometry{"16x9", {1920, 1080}, {1040, 780}, 1386.67f, 780},
        Geometry{"4x3", {1024, 768}, {1040, 780}, 1040, 780},
        // A square window shows the landscape box larger.
        Geometry{"square", {600, 600}, {1040, 780}, 1040, 1040}),
    [](const ::testing::TestParamInfo<Geometry>& info) { return std::string(info.param.shape); });

// Stands in for a mode layer in the background rule.
struct StandInLayer : SavableModeLayer {
    explicit StandInLayer(int state, int* saves) : state(state), saves(saves) {}
    int getGameState() const override { return state; }
    void saveMatrixData() override {
        ++*saves;
        Profile::playerMatrixData.classicMatrix[0] = 3;
        Profile::setClassicCurScore(1234);
    }
    int state;
    int* saves;
};

TEST_F(AppDelegateTest, BackgroundSavesOnlyAModeLayerThatIsPlaying) {
    struct Case {
        int state;
        bool saved;
    };
    const Case cases[] = {{0, true}, {1, false}, {3, false}, {4, false}, {5, false}, {6, false}};
    launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        int saves = 0;
        StandInLayer layer(c.state, &saves);
        Profile::playerMatrixData.classicMatrix[0] = -1;
        Profile::saveData();
        gClassicWorkingLayer.bindSavable(&layer);
        int writes = h.store.writeCount;
        h.background();
        EXPECT_EQ(saves, c.saved ? 1 : 0);
        if (c.saved) {
            // The layer's own setter saved once, then the delegate saved again.
            EXPECT_EQ(h.store.writeCount, writes + 4);
            EXPECT_EQ(storedProfile(h.store).classicCurScore, 1234);
            EXPECT_TRUE(Profile::classicMatrixProgressValid);
        } else {
            EXPECT_EQ(h.store.writeCount, writes) << "what the store holds stays";
        }
        h.foreground();
        gClassicWorkingLayer = nullptr;
    }
}

TEST(WorkingLayerTest, AssigningAModeLayerRecordsItsSaveSideToo) {
    // Shaped like a mode layer: an engine layer first, the save interface second.
    struct ModeLike : Layer, SavableModeLayer {
        int getGameState() const override { return 0; }
        void saveMatrixData() override {}
        int gameState = 0;
    };
    ModeLike* layer = createNode<ModeLike>();
    ASSERT_NE(layer, nullptr);
    layer->retain();
    WorkingLayer<ModeLike> pointer;
    EXPECT_TRUE(pointer == nullptr);
    pointer = layer;
    EXPECT_EQ(pointer.get(), layer);
    EXPECT_EQ(pointer->gameState, 0);
    EXPECT_EQ(pointer.savable(), static_cast<SavableModeLayer*>(layer));
    ModeLike* plain = pointer;
    EXPECT_EQ(plain, layer);
    pointer = nullptr;
    EXPECT_EQ(pointer.get(), nullptr);
    EXPECT_EQ(pointer.savable(), nullptr);
    layer->release();
    AutoreleasePool::drain();
}

TEST_F(AppDelegateTest, BackgroundVisitsTheModesInOrderAndSkipsEmptyPointers) {
    launch();
    std::vector<std::string> order;
    struct Named : SavableModeLayer {
        Named(std::string n, int s, std::vector<std::string>& o) : name(std::move(n)), state(s), order(o) {}
        int getGameState() const override { return state; }
        void saveMatrixData() override { order.push_back(name); }
        std::string name;
        int state;
        std::vector<std::string>& order;
    };
    Named casual("casual", 0, order), classic("classic", 4, order), survive("survive", 0, order);
    gWorkingLayer.bindSavable(&casual);
    gClassicWorkingLayer.bindSavable(&classic);
    gSurviveWorkingLayer.bindSavable(&survive);
    h.background();
    EXPECT_EQ(order, (std::vector<std::string>{"casual", "survive"}));

    order.clear();
    h.foreground();
    gWorkingLayer = nullptr;
    gSurviveWorkingLayer = nullptr;
    int writes = h.store.writeCount;
    h.background();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(h.store.writeCount, writes) << "on a screen without a mode being played nothing is saved";
}

TEST_F(AppDelegateTest, BackgroundStopsTheLoopAndPausesTheMusicForegroundFollowsTheSwitch) {
    launch();
    Profile::playMusic("plinkett_bg.mp3", true);
    struct Case {
        bool musicOn;
        bool playingAfter;
    };
    for (Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.musicOn);
        Profile::MusicOn = c.musicOn;
        h.background();
        EXPECT_FALSE(h.engine.isAnimating());
        EXPECT_TRUE(h.audio.musicPaused);
        std::uint64_t frames = h.engine.getFrameCount();
        h.frames(3);
        EXPECT_EQ(h.engine.getFrameCount(), frames) << "no frames while in the background";
        h.foreground();
        EXPECT_TRUE(h.engine.isAnimating());
        EXPECT_EQ(h.audio.isMusicPlaying(), c.playingAfter);
    }
}

TEST_F(AppDelegateTest, DamagedStoreFileIsMovedAsideAndTheGameStartsAFreshProfile) {
    std::string dir = ::testing::TempDir() + "gf-app-" + std::to_string(::getpid());
    std::string file = dir + "/settings.db";
    ::mkdir(dir.c_str(), 0700);
    {
        std::ofstream out(file, std::ios::binary);
        out << std::string(3000, 'x');
    }
    std::vector<std::string> warnings;
    setLogSink([&](LogPriority p, const std::string& tag, const std::string& message) {
        if (p == LogPriority::Warn) warnings.push_back(tag + ": " + message);
    });
    {
        SqliteStore store(file);
        h.engine.setSettingsStore(&store);
        launch();
        EXPECT_EQ(Profile::playerData.coins, 500);
        EXPECT_EQ(Profile::playerData.initialized, 1);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(store.movedAsideTo()), std::string::npos) << warnings[0];
        h.engine.setSettingsStore(nullptr);
        resetGameEnvForTests();
    }
    SqliteStore reopened(file);
    EXPECT_EQ(reopened.movedAsideTo(), "");
    auto data = reopened.getBytes("data");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->size(), 60u);
    setLogSink(nullptr);
    for (const char* f : {"settings.db", "settings.db-wal", "settings.db-shm"}) ::unlink((dir + "/" + f).c_str());
    // The moved-aside file is named after the time; remove whatever is left.
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ::unlink((dir + "/" + e->d_name).c_str());
        ::closedir(d);
    }
    ::rmdir(dir.c_str());
}

}  // namespace
}  // namespace gf::test
