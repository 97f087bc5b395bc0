// The cost of the game's frames with its real content: the loading screen, a whole classic game
// played by the bot, one frame during a 17-tile burst (particles, flying numbers, falls) and at
// rest, headless and drawn offscreen at 640 × 1136, a board with its hint pulsing, and what the
// pool builds on demand.
//
// The game is launched once per process (its loading screen runs once), so the loading figures
// and the bot's game are measured only when they come first: scripts/bench runs them each in a
// process of their own (--benchmark_filter).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/BenchGame.h"
#include "desktop/Bot.h"
#include "desktop/FrameStats.h"
#include "runner/GameProbe.h"
#include "engine/anim/Armature.h"
#include "engine/core/Node.h"
#include "engine/particles/ParticleSystem.h"
#include "game/base/GameEnv.h"
#include "game/board/BoardLayer.h"
#include "game/board/TileSpritePool.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define GF_PROFILED_LOOP_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define GF_PROFILED_LOOP_TOGGLE() ((void)0)
#endif

namespace {

using gf::bench::BenchGame;

// Under `valgrind --tool=callgrind --collect-atstart=no`, only the measured steps of a benchmark
// are counted (its launch and set-up left out); elsewhere it does nothing.
struct ProfiledLoop {
    ProfiledLoop() { GF_PROFILED_LOOP_TOGGLE(); }
    ~ProfiledLoop() { GF_PROFILED_LOOP_TOGGLE(); }
    ProfiledLoop(const ProfiledLoop&) = delete;
    ProfiledLoop& operator=(const ProfiledLoop&) = delete;
};

void reportFrames(benchmark::State& state, const std::vector<double>& ms) {
    state.counters["median_ms"] = gf::desktop::FrameStats::quantile(ms, 0.5);
    state.counters["p99_ms"] = gf::desktop::FrameStats::quantile(ms, 0.99);
    state.counters["max_ms"] = gf::desktop::FrameStats::quantile(ms, 1.0);
    state.counters["frames"] = static_cast<double>(ms.size());
}

// Drawing offscreen: whether frames redraw only where they changed (as in the window without a
// GPU) or always whole, and the share of the picture the drawn frames redrew.
struct Redraw {
    explicit Redraw(BenchGame& g, BenchGame::Drawing drawing, bool whole)
        : r(drawing == BenchGame::Drawing::Offscreen ? g.offscreen.get() : nullptr) {
        if (r) r->setPartialRedraw(!whole);
    }
    ~Redraw() {
        if (r) r->setPartialRedraw(true);
    }
    // After each step.
    void note() {
        if (!r || r->framesDrawn() == drawn) return;
        drawn = r->framesDrawn();
        int w = 0, h = 0;
        r->outputSize(w, h);
        pixels += static_cast<double>(r->lastFramePixels()) / (static_cast<double>(w) * h);
        ++frames;
    }
    void report(benchmark::State& state) const {
        if (!r) return;
        state.counters["redrawnShare"] = frames ? pixels / frames : 0;
        // Rectangles copied from an earlier drawing of the same operations, and what is kept for it.
        state.counters["repeatedRects"] = static_cast<double>(r->repeatedPixels().copies() - copies);
        state.counters["repeatKept_KiB"] = static_cast<double>(r->repeatedPixels().keptPixels()) * 4 / 1024;
    }
    gf::SdlRenderer* r;
    std::uint64_t drawn = r ? r->framesDrawn() : 0;
    std::uint64_t copies = r ? r->repeatedPixels().copies() : 0;
    double pixels = 0;
    long frames = 0;
};

double peakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The loading screen as the window runs it: step and offscreen drawing of every frame until the
// menu, wall time (the frames read files). Reported: the slowest frame.
void BM_LoadingScreen(benchmark::State& state) {
    const BenchGame::Launch& l = BenchGame::get().launch();
    if (!l.ok) {
        state.SkipWithError("the menu never appeared");
        return;
    }
    for (auto _ : state) state.SetIterationTime(gf::desktop::FrameStats::quantile(l.loadingFrameMs, 1.0) / 1000.0);
    reportFrames(state, l.loadingFrameMs);
    state.counters["firstDrawn_ms"] = l.firstDrawnMs;
    state.counters["menu_ms"] = l.menuMs;
}
BENCHMARK(BM_LoadingScreen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole classic game from the menu, played by the bot: frames per CPU second, what the pool
// had to build on demand while the board was dealt and while it was played, and the process's
// peak resident memory.
void BM_ClassicGameByBot(benchmark::State& state) {
    BenchGame& g = BenchGame::get();
    if (gf::desktop::sceneKind(g.engine) != "menu") {
        state.SkipWithError("needs a fresh process (--benchmark_filter=ClassicGameByBot)");
        return;
    }
    TileSpritePool* pool = g.pool();
    gf::desktop::BotSummary summary;
    std::uint64_t tilesAtStart = 0, particlesAtStart = 0, tilesAtPlay = 0, particlesAtPlay = 0;
    bool playing = false;
    for (auto _ : state) {
        tilesAtStart = pool->elementsBuiltOnDemand();
        particlesAtStart = pool->particlesBuiltOnDemand();
        gf::desktop::BotOptions o;
        o.games = 1;
        summary = gf::desktop::runBot(g.engine, o, [&] {
            BoardLayer* b = g.board();
            if (!playing && b && gamestate::acceptsTouches(b->gameState)) {
                playing = true;
                tilesAtPlay = pool->elementsBuiltOnDemand();
                particlesAtPlay = pool->particlesBuiltOnDemand();
            }
        });
    }
    if (!summary.error.empty() || summary.games != 1) {
        state.SkipWithError(("the bot could not play: " + summary.error).c_str());
        return;
    }
    state.counters["framesPerCpuSecond"] = summary.cpuSeconds > 0 ? static_cast<double>(summary.frames) / summary.cpuSeconds : 0;
    state.counters["frames"] = static_cast<double>(summary.frames);
    state.counters["score"] = summary.scores.empty() ? 0 : summary.scores[0];
    state.counters["tilesBuiltDeal"] = static_cast<double>(tilesAtPlay - tilesAtStart);
    state.counters["particlesBuiltDeal"] = static_cast<double>(particlesAtPlay - particlesAtStart);
    state.counters["tilesBuiltPlay"] = static_cast<double>(pool->elementsBuiltOnDemand() - tilesAtPlay);
    state.counters["particlesBuiltPlay"] = static_cast<double>(pool->particlesBuiltOnDemand() - particlesAtPlay);
    state.counters["peakRss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_ClassicGameByBot)->Iterations(1)->Unit(benchmark::kMillisecond);

// A classic board in play, drawn as asked; null (the benchmark skipped) when there is none.
BoardLayer* openBoard(benchmark::State& state, BenchGame& g, BenchGame::Drawing drawing) {
    BoardLayer* b = g.openClassic();
    if (!b) {
        state.SkipWithError("no classic board");
        return nullptr;
    }
    g.setDrawing(drawing);
    return b;
}

// One frame while a group of 17 bursts, from the tap until everything is still again: 17 tiles
// exploding 0.08 s apart, their particles and flying numbers, the combo, then the tiles above
// falling four rows. Thread CPU time of each frame; a new board is laid (untimed) for each burst.
void burstFrames(benchmark::State& state, BenchGame::Drawing drawing, bool whole = false) {
    BenchGame& g = BenchGame::get();
    BoardLayer* b = openBoard(state, g, drawing);
    if (!b) return;
    Redraw redraw(g, drawing, whole);
    TileSpritePool* pool = g.pool();
    const auto kinds = gf::bench::seventeenBoard(b->rowCount, b->colCount);
    std::vector<double> ms;
    int bursts = 0;
    auto startBurst = [&] {
        g.stepUntil([b] { return !gf::bench::burstRunning(*b) && !gf::bench::particlesOut(*b); }, 10);
        b->layBoard(kinds.data(), static_cast<int>(kinds.size()));
        b->idleTime = 0;
        g.step();
        g.step();
        g.tapCell(0, 0);
        ++bursts;
    };
    startBurst();
    const std::uint64_t tiles0 = pool->elementsBuiltOnDemand(), particles0 = pool->particlesBuiltOnDemand();
    int sinceTap = 0;
    std::optional<ProfiledLoop> profiled(std::in_place);
    for (auto _ : state) {
        const double t0 = gf::bench::threadCpuMs();
        g.step();
        const double t = gf::bench::threadCpuMs() - t0;
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
        redraw.note();
        if (++sinceTap > 2 && !gf::bench::burstRunning(*b)) {
            startBurst();
            sinceTap = 0;
        }
    }
    profiled.reset();
    reportFrames(state, ms);
    redraw.report(state);
    state.counters["bursts"] = bursts;
    state.counters["builtOnDemand"] = static_cast<double>(pool->elementsBuiltOnDemand() - tiles0 +
                                                          pool->particlesBuiltOnDemand() - particles0);
    g.setDrawing(BenchGame::Drawing::Headless);
}

void BM_Frame17BurstHeadless(benchmark::State& state) { burstFrames(state, BenchGame::Drawing::Headless); }
BENCHMARK(BM_Frame17BurstHeadless)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_Frame17BurstOffscreen(benchmark::State& state) { burstFrames(state, BenchGame::Drawing::Offscreen); }
BENCHMARK(BM_Frame17BurstOffscreen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same with every frame drawn whole, as on a GPU (or before frames redrew only changes).
void BM_Frame17BurstOffscreenWhole(benchmark::State& state) {
    burstFrames(state, BenchGame::Drawing::Offscreen, true);
}
BENCHMARK(BM_Frame17BurstOffscreenWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One frame of a full, dealt board at rest (before the hint's five idle seconds): the board's
// update, the tiles' idle movement and, only when something visible changed, the drawing.
// `drawnShare` is the share of frames that had anything to draw.
void restFrames(benchmark::State& state, BenchGame::Drawing drawing, bool whole = false) {
    BenchGame& g = BenchGame::get();
    BoardLayer* b = openBoard(state, g, drawing);
    if (!b) return;
    Redraw redraw(g, drawing, whole);
    const auto kinds = gf::bench::dealtBoard(b->rowCount, b->colCount, 7);
    auto lay = [&] {
        g.stepUntil([b] { return !gf::bench::burstRunning(*b) && !gf::bench::particlesOut(*b); }, 10);
        b->layBoard(kinds.data(), static_cast<int>(kinds.size()));
        b->idleTime = 0;
        for (int i = 0; i < 30; ++i) g.step();  // the tiles blend into their idle movement
    };
    lay();
    std::vector<double> ms;
    auto drawnSoFar = [&] {
        return drawing == BenchGame::Drawing::Offscreen && g.offscreen ? g.offscreen->framesDrawn() : g.nullRenderer.frames;
    };
    std::uint64_t drawn = 0, timed = 0;
    int frame = 0;
    std::optional<ProfiledLoop> profiled(std::in_place);
    for (auto _ : state) {
        const std::uint64_t before = drawnSoFar();
        const double t0 = gf::bench::threadCpuMs();
        g.step();
        const double t = gf::bench::threadCpuMs() - t0;
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
        drawn += drawnSoFar() - before;
        redraw.note();
        ++timed;
        if (++frame == 4 * 60) {
            lay();
            frame = 0;
        }
    }
    profiled.reset();
    state.counters["drawnShare"] = timed ? static_cast<double>(drawn) / static_cast<double>(timed) : 0;
    reportFrames(state, ms);
    redraw.report(state);
    g.setDrawing(BenchGame::Drawing::Headless);
}

void BM_FrameAtRestHeadless(benchmark::State& state) { restFrames(state, BenchGame::Drawing::Headless); }
BENCHMARK(BM_FrameAtRestHeadless)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_FrameAtRestOffscreen(benchmark::State& state) { restFrames(state, BenchGame::Drawing::Offscreen); }
BENCHMARK(BM_FrameAtRestOffscreen)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_FrameAtRestOffscreenWhole(benchmark::State& state) { restFrames(state, BenchGame::Drawing::Offscreen, true); }
BENCHMARK(BM_FrameAtRestOffscreenWhole)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The board with its hint pulsing: every step for whole seconds of the pulse, the steps with
// nothing to draw included (the window's loop takes those too, at once when it wakes).
// `cpuShare` is the thread CPU per second of game time, in % of a core: the window's figure
// without what sending the frames to the screen and waiting for input cost.
void pulseFrames(benchmark::State& state, BenchGame::Drawing drawing) {
    BenchGame& g = BenchGame::get();
    BoardLayer* b = openBoard(state, g, drawing);
    if (!b) return;
    Redraw redraw(g, drawing, false);
    const auto kinds = gf::bench::dealtBoard(b->rowCount, b->colCount, 7);
    g.stepUntil([b] { return !gf::bench::burstRunning(*b) && !gf::bench::particlesOut(*b); }, 10);
    b->layBoard(kinds.data(), static_cast<int>(kinds.size()));
    b->idleTime = 5.5f;  // past the idle time that shows the hint
    for (int i = 0; i < 60; ++i) g.step();  // the hint's tiles into their pulse
    if (b->tipsArray.empty()) {
        state.SkipWithError("no hint shown");
        return;
    }
    std::vector<double> ms;
    double total = 0, drawnTotal = 0;
    std::optional<ProfiledLoop> profiled(std::in_place);
    for (auto _ : state) {
        const long drawnBefore = redraw.frames;
        const double t0 = gf::bench::threadCpuMs();
        g.step();
        const double t = gf::bench::threadCpuMs() - t0;
        state.SetIterationTime(t / 1000.0);
        ms.push_back(t);
        total += t;
        redraw.note();
        if (redraw.frames != drawnBefore) drawnTotal += t;
    }
    profiled.reset();
    reportFrames(state, ms);
    redraw.report(state);
    // Per second of game time: the frames drawn, and the mean cost of a step that drew and of
    // one that did not.
    const double seconds = static_cast<double>(ms.size()) / 60.0;
    const double quietSteps = static_cast<double>(ms.size()) - static_cast<double>(redraw.frames);
    state.counters["drawnPerSecond"] = seconds > 0 ? static_cast<double>(redraw.frames) / seconds : 0;
    state.counters["drawnStep_ms"] = redraw.frames ? drawnTotal / static_cast<double>(redraw.frames) : 0;
    state.counters["quietStep_ms"] = quietSteps > 0 ? (total - drawnTotal) / quietSteps : 0;
    // Steps are 1/60 s of game time.
    state.counters["cpuShare"] = ms.empty() ? 0 : 100.0 * total / (static_cast<double>(ms.size()) * 1000.0 / 60.0);
    g.setDrawing(BenchGame::Drawing::Headless);
}

void BM_HintPulseOffscreen(benchmark::State& state) { pulseFrames(state, BenchGame::Drawing::Offscreen); }
BENCHMARK(BM_HintPulseOffscreen)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(60 * 20);

// A game played the way scripts/bench plays the window: a pair of taps on one cell (the second
// confirms a selection where the game asks for one) 0.1 s apart, 2.5 pairs a second, over the
// board's cells in turn from the bottom row up, every step drawn as the window draws it.
// `cpuShare` is the thread CPU per second of game time, in % of a core.
void playFrames(benchmark::State& state, BenchGame::Drawing drawing) {
    BenchGame& g = BenchGame::get();
    BoardLayer* b = openBoard(state, g, drawing);
    if (!b) return;
    Redraw redraw(g, drawing, false);
    const auto kinds = gf::bench::dealtBoard(b->rowCount, b->colCount, 7);
    g.stepUntil([b] { return !gf::bench::burstRunning(*b) && !gf::bench::particlesOut(*b); }, 10);
    b->layBoard(kinds.data(), static_cast<int>(kinds.size()));
    b->idleTime = 0;
    for (int i = 0; i < 30; ++i) g.step();
    double total = 0;
    long steps = 0, cell = 0;
    std::optional<ProfiledLoop> profiled(std::in_place);
    for (auto _ : state) {
        const long inPair = steps % 24;  // 0.4 s a pair
        if (inPair == 0 || inPair == 6) {
            const int n = b->rowCount * b->colCount;
            const int at = static_cast<int>(cell % n);
            g.tapCell(at / b->colCount, at % b->colCount);
            if (inPair == 6) ++cell;
        }
        const double t0 = gf::bench::threadCpuMs();
        g.step();
        const double t = gf::bench::threadCpuMs() - t0;
        state.SetIterationTime(t / 1000.0);
        total += t;
        redraw.note();
        ++steps;
    }
    profiled.reset();
    redraw.report(state);
    state.counters["cpuShare"] = steps ? 100.0 * total / (static_cast<double>(steps) * 1000.0 / 60.0) : 0;
    state.counters["drawnPerSecond"] = steps ? static_cast<double>(redraw.frames) * 60.0 / static_cast<double>(steps) : 0;
    g.setDrawing(BenchGame::Drawing::Headless);
}

void BM_PlayByTapsOffscreen(benchmark::State& state) { playFrames(state, BenchGame::Drawing::Offscreen); }
BENCHMARK(BM_PlayByTapsOffscreen)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(60 * 30);

// What one on-demand build costs during play: a tile (its armature) and a burst particle system
// (its file read and parsed).
void BM_BuildTileOnDemand(benchmark::State& state) {
    BenchGame::get();
    TileSpritePool fresh;  // no buckets: every request builds
    for (auto _ : state) {
        TileSprite* t = fresh.GetElement(eElement0);
        benchmark::DoNotOptimize(t);
        t->release();
    }
}
BENCHMARK(BM_BuildTileOnDemand)->Unit(benchmark::kMicrosecond);

void BM_BuildParticleOnDemand(benchmark::State& state) {
    BenchGame::get();
    TileSpritePool fresh;
    for (auto _ : state) {
        gf::ParticleSystem* p = fresh.GetParticle(eParticle0);
        benchmark::DoNotOptimize(p);
        p->release();
        gf::AutoreleasePool::drain();
    }
}
BENCHMARK(BM_BuildParticleOnDemand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
