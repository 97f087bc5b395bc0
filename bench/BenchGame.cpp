// The benchmark's game.
#include "bench/BenchGame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "runner/GameProbe.h"
#include "engine/assets/FileSystem.h"
#include "engine/core/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "game/base/GameEnv.h"
#include "game/board/BoardView.h"
#include "game/board/BoardLayer.h"
#include "game/board/TileSpritePool.h"
#include "game/platform/GlobalPlatform.h"

#ifndef GF_BENCH_ROOT
#define GF_BENCH_ROOT "."
#endif

namespace gf::bench {

namespace {
double wallMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Platform calls (ads, the store page) are only noted, never acted on.
desktop::TappedPlatform& platform() {
    static desktop::TappedPlatform p(nullptr);
    return p;
}
}  // namespace

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

BenchGame& BenchGame::get() {
    static BenchGame* game = new BenchGame();  // lives until the process ends, like the pool
    return *game;
}

BenchGame::BenchGame() {
    setLogThreshold(static_cast<LogPriority>(7));  // the benchmark's table stays readable
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    FileSystem::setResourceRoot(GF_BENCH_ROOT);
    GlobalPlatform::setBridge(&platform());
    audio = std::make_unique<SdlAudio>();
    // GF_BENCH_SIZE=WxH draws at another size (the window's default is 384x512).
    int width = kWidth, height = kHeight;
    if (const char* size = std::getenv("GF_BENCH_SIZE")) {
        int w = 0, h = 0;
        if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) width = w, height = h;
    }
    engine.getView().setFrameSize({static_cast<float>(width), static_cast<float>(height)});
    offscreen = SdlRenderer::createOffscreen(engine.getView(), width, height);
    engine.setAudio(audio.get());
    engine.setSettingsStore(&store);
    engine.setRenderer(offscreen.get());
    AppDelegate::fixedSeed = 1;

    // The launch as the window sees it: every frame drawn (offscreen) when it changed.
    const double start = wallMs();
    engine.launch(&delegate_);
    for (int i = 0; i < 60 * 60 && !engine.isEnded(); ++i) {
        const std::uint64_t drawn = offscreen ? offscreen->framesDrawn() : 0;
        const double t0 = wallMs();
        step();
        const double t1 = wallMs();
        const bool menu = desktop::sceneKind(engine) == "menu";
        if (!menu) launch_.loadingFrameMs.push_back(t1 - t0);
        if (offscreen && launch_.firstDrawnMs == 0 && offscreen->framesDrawn() != drawn) launch_.firstDrawnMs = t1 - start;
        if (menu) {
            launch_.menuMs = t1 - start;
            launch_.ok = true;
            break;
        }
    }
    setDrawing(Drawing::Headless);
}

void BenchGame::setDrawing(Drawing d) {
    engine.setRenderer(d == Drawing::Offscreen && offscreen ? static_cast<Renderer*>(offscreen.get()) : &nullRenderer);
    Node::markSceneChanged();
}

BoardLayer* BenchGame::board() { return desktop::runningBoard(engine); }

TileSpritePool* BenchGame::pool() { return gEnv->elementPool; }

BoardLayer* BenchGame::openClassic() {
    if (BoardLayer* layer = board();
        layer && desktop::sceneKind(engine) == "classic" && gamestate::acceptsTouches(layer->gameState))
        return layer;
    if (!stepUntil([&] { return desktop::sceneKind(engine) == "menu"; }, 60)) return nullptr;
    // The daily bonus of the first start: open a cell, wait for the dialog to leave.
    for (int tries = 0; tries < 3 && !desktop::openDialogs(engine).empty(); ++tries) {
        stepUntil([] { return false; }, 0.5);
        if (press("btnitem")) stepUntil([&] { return desktop::openDialogs(engine).empty(); }, 15);
    }
    stepUntil([&] { return !engine.isInTransition(); }, 5);
    if (!press("btnclassic")) return nullptr;
    if (!stepUntil([&] {
            BoardLayer* layer = board();
            return layer && desktop::sceneKind(engine) == "classic" && !engine.isInTransition() &&
                   gamestate::acceptsTouches(layer->gameState);
        }, 20))
        return nullptr;
    BoardLayer* layer = board();
    stepUntil([layer] { return !burstRunning(*layer); }, 10);
    return layer;
}

void BenchGame::tapCell(int row, int col) {
    if (const BoardLayer* layer = board()) driver.queueTap(BoardView(*layer).cellPoint(row, col));
}

std::vector<std::int32_t> dealtBoard(int rows, int cols, std::uint32_t seed) {
    std::vector<std::int32_t> kinds(static_cast<std::size_t>(rows * cols));
    for (auto& k : kinds) {
        seed = seed * 1664525u + 1013904223u;
        k = static_cast<std::int32_t>((seed >> 16) % 5);
    }
    return kinds;
}

std::vector<std::int32_t> seventeenBoard(int rows, int cols) {
    std::vector<std::int32_t> kinds = dealtBoard(rows, cols, 99);
    for (auto& k : kinds) k = 1 + k % 4;  // no yellow outside the group
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if ((r < 4 && c < 4) || (r == 4 && c == 0)) kinds[static_cast<std::size_t>(r * cols + c)] = 0;
    return kinds;
}

bool burstRunning(BoardLayer& b) {
    if (b.boardBusy || b.needFill || !b.flyScores.empty()) return true;
    for (TileSprite* t : b.matrix)
        if (t && (t->exploding || t->getNumberOfRunningActions() > 0)) return true;
    if (b.elementLayer)
        for (Node* n : b.elementLayer->getChildren())
            if (auto* p = dynamic_cast<ParticleSystem*>(n); p && (p->isActive() || p->getParticleCount() > 0)) return true;
    return false;
}

bool particlesOut(BoardLayer& b) {
    if (b.elementLayer)
        for (Node* n : b.elementLayer->getChildren())
            if (dynamic_cast<ParticleSystem*>(n)) return true;
    return false;
}

}  // namespace gf::bench
