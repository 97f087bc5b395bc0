// Where to click in the game's window, for scripts/bench: runs the game headless at the window's
// frame size and prints, in window pixels from the top-left, the daily bonus's first cell, the
// menu's classic button and the centre of every classic board cell, one per line:
//   bonus X Y
//   classic X Y
//   cell ROW COL X Y
// Usage: window_points WIDTHxHEIGHT [RES_ROOT]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runner/Driver.h"
#include "runner/GameProbe.h"
#include "engine/assets/FileSystem.h"
#include "engine/audio/RecordingAudio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/store/MemoryStore.h"
#include "game/app/AppDelegate.h"
#include "game/board/BoardView.h"
#include "game/board/BoardLayer.h"
#include "game/platform/GlobalPlatform.h"

#ifndef GF_BENCH_ROOT
#define GF_BENCH_ROOT "."
#endif

int main(int argc, char** argv) {
    int width = 0, height = 0;
    if (argc < 2 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: window_points WIDTHxHEIGHT [RES_ROOT]\n");
        return 2;
    }
    gf::setLogThreshold(static_cast<gf::LogPriority>(7));
    gf::FileSystem::setResourceRoot(argc > 2 ? argv[2] : GF_BENCH_ROOT);
    gf::desktop::TappedPlatform platform(nullptr);
    GlobalPlatform::setBridge(&platform);
    gf::Engine engine;
    gf::RecordingAudio audio;
    gf::MemoryStore store;
    gf::NullRenderer renderer;
    engine.setAudio(&audio);
    engine.setSettingsStore(&store);
    engine.setRenderer(&renderer);
    engine.getView().setFrameSize({static_cast<float>(width), static_cast<float>(height)});
    AppDelegate delegate;
    AppDelegate::fixedSeed = 1;
    engine.launch(&delegate);

    gf::desktop::Driver driver(engine);
    auto pixel = [&](gf::Vec2 design) { return engine.getView().designToPixel(design); };
    auto print = [&](const char* what, gf::Vec2 design) {
        const gf::Vec2 at = pixel(design);
        std::printf("%s %d %d\n", what, static_cast<int>(at.x + 0.5f), static_cast<int>(at.y + 0.5f));
    };
    // A press and a tenth of a second after it.
    auto press = [&](const std::string& name) {
        if (driver.press(name)) driver.step(5);
    };

    driver.until([&] { return gf::desktop::sceneKind(engine) == "menu"; }, 30);
    driver.seconds(1.0);
    gf::Vec2 point;
    if (gf::desktop::findPressPoint(engine, "btnitem", point)) {
        print("bonus", point);
        press("btnitem");
        driver.seconds(8.0);
    }
    if (!gf::desktop::findPressPoint(engine, "btnclassic", point)) {
        std::fprintf(stderr, "window_points: no classic button on the menu\n");
        return 1;
    }
    print("classic", point);
    press("btnclassic");
    driver.seconds(4.0);
    const BoardLayer* layer = gf::desktop::runningBoard(engine);
    if (!layer) {
        std::fprintf(stderr, "window_points: the classic board did not open\n");
        return 1;
    }
    const BoardView board(*layer);
    const rules::Board position = board.position();
    for (int row = 0; row < position.rows(); ++row)
        for (int col = 0; col < position.cols(); ++col) {
            const gf::Vec2 cell = pixel(board.cellPoint(row, col));
            std::printf("cell %d %d %d %d\n", row, col, static_cast<int>(cell.x + 0.5f), static_cast<int>(cell.y + 0.5f));
        }
    engine.end();
    engine.step(0);
    GlobalPlatform::setBridge(nullptr);
    return 0;
}
