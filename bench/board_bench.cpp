// Benchmarks of the board engine on a full 14 × 12 board: the flood fill of a tap, the test for
// a move left, the hint search, and one headless frame while a burst runs.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "runner/Driver.h"
#include "engine/anim/Armature.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/render/Renderer.h"
#include "engine/store/MemoryStore.h"
#include "game/base/GameEnv.h"
#include "game/base/VisibleRect.h"
#include "game/board/BoardLayer.h"
#include "game/board/TileSpritePool.h"
#include "game/state/Profile.h"

namespace {

// Plays nothing and keeps nothing, so that long runs do not grow.
class SilentAudio : public gf::Audio {
public:
    void preloadEffect(const std::string&) override {}
    unsigned playEffect(const std::string&, bool, float, float, float) override { return 1; }
    void stopAllEffects() override {}
    void setEffectsVolume(float) override {}
    float getEffectsVolume() const override { return 1; }
    void preloadMusic(const std::string&) override {}
    void playMusic(const std::string&, bool) override {}
    void stopMusic() override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    bool isMusicPlaying() const override { return false; }
    void setMusicVolume(float) override {}
    float getMusicVolume() const override { return 1; }
};

class BenchBoard : public BoardLayer {
public:
    BenchBoard() : BoardLayer(kClassicBoardParams) {}
    bool init() override {
        if (!ColorLayer::initWithColor({0, 0, 0, 0})) return false;
        createElementLayer();
        initGeometry();
        initInput();
        // In play only once a board is laid: a board in play with no tiles has no move left and
        // runs the end of a game.
        gameState = gamestate::kEntering;
        return true;
    }
};

gf::ArmatureData tileArmature(const std::string& name) {
    gf::ArmatureData a;
    a.name = name;
    gf::BoneData bone;
    bone.name = "body";
    a.bones.push_back(bone);
    for (const char* m : {"idle", "click", "tips"}) {
        gf::MovementData md;
        md.name = m;
        md.frames = 30;
        md.loop = true;
        md.bones["body"] = {gf::BoneKey{0, {}, 1, 1, 0, 255, ""}, gf::BoneKey{30, {}, 1.1f, 1.1f, 0, 255, ""}};
        a.movements[m] = md;
    }
    return a;
}

// A headless game with one classic board in the running scene.
struct World {
    World() {
        gf::setLogThreshold(static_cast<gf::LogPriority>(7));
        engine.getView().setFrameSize({640, 1136});
        engine.getView().setDesignResolutionSize({640, 1136}, gf::ResolutionPolicy::FixedHeight);
        engine.setAudio(&audio);
        engine.setSettingsStore(&store);
        engine.setRenderer(&renderer);
        gf::Random::seed(7);
        for (const char* name : elementNormal) gf::ArmatureDataManager::instance().addArmatureData(tileArmature(name));
        pool = std::make_unique<TileSpritePool>();
        pool->InitPool();
        while (!pool->InitFinish()) pool->CreateElements();
        gEnvObj.audioEngine = &audio;
        gEnvObj.settingsStore = &store;
        gEnvObj.elementPool = pool.get();
        Profile::getInstance();
        VisibleRect::lazyInit();
        Profile::loadData();
        gf::Scene* scene = gf::Scene::create();
        board = new BenchBoard();
        board->init();
        scene->addChild(board);
        board->release();
        engine.runWithScene(scene);
        driver.step();
    }
    ~World() {
        engine.end();
        driver.step();
        resetGameEnvForTests();
        Profile::resetForTests();
    }

    void lay(const std::vector<std::int32_t>& kinds) {
        board->layBoard(kinds.data(), static_cast<int>(kinds.size()));
        board->gameState = gamestate::kPlaying;
    }
    // A full board in the colours a random deal gives.
    void layRandom() {
        std::vector<std::int32_t> kinds(168);
        for (auto& k : kinds) k = gf::Random::next() % 5;
        lay(kinds);
    }
    void layOneColour() { lay(std::vector<std::int32_t>(168, 0)); }
    // Two colours in a checkerboard: a full board without a single move.
    void layNoMove() {
        std::vector<std::int32_t> kinds(168);
        for (int i = 0; i < 168; ++i) kinds[static_cast<std::size_t>(i)] = (i / 12 + i % 12) % 2;
        lay(kinds);
    }

    gf::Engine engine;
    gf::desktop::Driver driver{engine};
    SilentAudio audio;
    gf::MemoryStore store;
    gf::NullRenderer renderer;
    std::unique_ptr<TileSpritePool> pool;
    BenchBoard* board = nullptr;
};

void BM_FloodFillOneColourBoard(benchmark::State& state) {
    World w;
    w.layOneColour();
    TileSprite* seed = w.board->elementAt(7, 6);
    for (auto _ : state) {
        bool ok = w.board->selectGroupFrom(seed);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["group"] = static_cast<double>(w.board->pendingArray.size());
}
BENCHMARK(BM_FloodFillOneColourBoard);

void BM_FloodFillRandomBoard(benchmark::State& state) {
    World w;
    w.layRandom();
    std::size_t cell = 0;
    std::size_t tiles = 0, calls = 0;
    for (auto _ : state) {
        TileSprite* seed = w.board->matrix[cell];
        cell = (cell + 1) % w.board->matrix.size();
        bool ok = w.board->selectGroupFrom(seed);
        benchmark::DoNotOptimize(ok);
        tiles += w.board->pendingArray.size();
        ++calls;
    }
    state.counters["meanGroup"] = calls ? static_cast<double>(tiles) / static_cast<double>(calls) : 0;
}
BENCHMARK(BM_FloodFillRandomBoard);

void BM_CheckCanCrushNoMoveLeft(benchmark::State& state) {
    World w;
    w.layNoMove();
    for (auto _ : state) {
        int count = 0;
        bool any = w.board->hasMoveLeft(count);
        benchmark::DoNotOptimize(any);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_CheckCanCrushNoMoveLeft);

void BM_ShowTipsRandomBoard(benchmark::State& state) {
    World w;
    w.layRandom();
    for (auto _ : state) {
        w.board->showTips();
        benchmark::DoNotOptimize(w.board->tipsArray.size());
        w.board->clearTips();
    }
}
BENCHMARK(BM_ShowTipsRandomBoard);

void BM_ShowTipsOneColourBoard(benchmark::State& state) {
    World w;
    w.layOneColour();
    for (auto _ : state) {
        w.board->showTips();
        benchmark::DoNotOptimize(w.board->tipsArray.size());
        w.board->clearTips();
    }
}
BENCHMARK(BM_ShowTipsOneColourBoard);

// One frame while the whole board bursts tile by tile (up to 168 tiles waiting or exploding,
// dozens of flying numbers and particle systems at once), drawn by the null renderer.
void BM_FrameDuringFullBoardBurst(benchmark::State& state) {
    World w;
    auto startBurst = [&w] {
        w.layOneColour();
        w.driver.tap(w.board->positionOfElement(0, 0));
    };
    startBurst();
    int frame = 0;
    double flying = 0, frames = 0;
    for (auto _ : state) {
        w.driver.step();
        flying += static_cast<double>(w.board->flyScores.size());
        frames += 1;
        if (++frame == 600) {  // 10 s in: lay a new board before the burst runs out
            state.PauseTiming();
            startBurst();
            frame = 0;
            state.ResumeTiming();
        }
    }
    state.counters["meanFlyingNumbers"] = frames > 0 ? flying / frames : 0;
}
BENCHMARK(BM_FrameDuringFullBoardBurst);

// One frame of a full board at rest (the hint's idle count and the tiles' animations).
void BM_FrameFullBoardAtRest(benchmark::State& state) {
    World w;
    w.layRandom();
    w.board->hintBlocked = true;
    for (auto _ : state) w.driver.step();
    state.counters["stillInPlay"] = w.board->gameState == gamestate::kPlaying ? 1 : 0;
}
BENCHMARK(BM_FrameFullBoardAtRest);

}  // namespace

BENCHMARK_MAIN();
