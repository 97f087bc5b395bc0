// The whole game, launched once in the benchmark process the way the program launches it: real
// content from the build tree, its mixer on SDL's silent device, an in-memory store, and a 640 × 1136
// frame (GF_BENCH_SIZE=WxH for another) drawn either by the null renderer (headless) or into an
// offscreen surface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runner/Driver.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/store/MemoryStore.h"
#include "game/app/AppDelegate.h"

class BoardLayer;
class TileSpritePool;

namespace gf::bench {

// A null renderer that also counts the frames it was asked to draw.
class CountingRenderer : public NullRenderer {
public:
    void beginFrame() override { ++frames; }
    std::uint64_t frames = 0;
};

// CPU time of the calling thread, in milliseconds: a frame's own cost, not the time the machine
// spent on other programs meanwhile.
double threadCpuMs();

class BenchGame {
public:
    static constexpr int kWidth = 640, kHeight = 1136;

    // The one game of this process, launched on first use (the loading screen runs once per
    // process, so a second launch is not possible).
    static BenchGame& get();

    // Figures of the launch: every loading-screen frame (step and offscreen drawing, wall
    // milliseconds), and the time from the launch to the first drawn frame and to the menu.
    struct Launch {
        std::vector<double> loadingFrameMs;
        double firstDrawnMs = 0;
        double menuMs = 0;
        bool ok = false;
    };
    const Launch& launch() const { return launch_; }

    enum class Drawing { Headless, Offscreen };
    void setDrawing(Drawing d);

    void step() { driver.step(); }
    // Steps until `done()` holds or `seconds` of game time pass; whether it held.
    bool stepUntil(const std::function<bool()>& done, double seconds) { return driver.until(done, seconds); }
    // Taps the topmost visible widget of that name; false when there is none.
    bool press(const std::string& name) { return driver.press(name); }
    // Into a new classic game from the menu (answering the daily bonus on the way); the board at
    // rest and ready for touches.
    BoardLayer* openClassic();
    BoardLayer* board();
    TileSpritePool* pool();
    // Taps the centre of a board cell, in the next frame.
    void tapCell(int row, int col);

    Engine engine;
    desktop::Driver driver{engine};
    MemoryStore store;
    CountingRenderer nullRenderer;
    std::unique_ptr<SdlAudio> audio;
    std::unique_ptr<SdlRenderer> offscreen;

private:
    BenchGame();
    Launch launch_;
    AppDelegate delegate_;
};

// Boards laid for the measurements (kinds row-major, row 0 at the bottom).
// A full board of the colours a deal gives, from a fixed seed.
std::vector<std::int32_t> dealtBoard(int rows, int cols, std::uint32_t seed);
// A full board with one group of 17 yellow tiles in the bottom-left corner (rows 0–3 of
// columns 0–3 and the cell above column 0) among tiles of the other four colours; bursting it
// makes the tiles above fall four rows.
std::vector<std::int32_t> seventeenBoard(int rows, int cols);

// Whether anything of a burst is still going on: a tile exploding or moving, a flying number,
// a live particle, the board busy or waiting to settle.
bool burstRunning(BoardLayer& board);
// Whether a particle system of a burst still waits in the board to be handed back.
bool particlesOut(BoardLayer& board);

}  // namespace gf::bench
