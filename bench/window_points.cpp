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

#include "desktop/GameProbe.h"
#include "desktop/Script.h"
#include "engine/assets/FileSystem.h"
#include "engine/audio/RecordingAudio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/store/MemoryStore.h"
#include "game/app/AppDelegate.h"
#include "game/board/GameBoardLayer.h"
#include "game/platform/GlobalPlatform.h"

#ifndef GF_BENCH_ROOT
#define GF_BENCH_ROOT "."
#endif

int main(int argc, char** argv) {
    int w = 0, h = 0;
    if (argc < 2 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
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
    engine.getView().setFrameSize({static_cast<float>(w), static_cast<float>(h)});
    AppDelegate delegate;
    AppDelegate::fixedSeed = 1;
    engine.launch(&delegate);

    auto step = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) engine.step(1.0f / 60);
    };
    auto pixel = [&](gf::Vec2 design) { return engine.getView().designToPixel(design); };
    auto print = [&](const char* what, gf::Vec2 design) {
        gf::Vec2 p = pixel(design);
        std::printf("%s %d %d\n", what, static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f));
    };
    auto press = [&](const std::string& name) {
        gf::Vec2 p;
        if (!gf::desktop::findPressPoint(engine, name, p)) return false;
        engine.queueTouchBegan(0, p);
        engine.queueTouchEnded(0, p);
        step(0.1);
        return true;
    };

    for (int i = 0; i < 60 * 30 && gf::desktop::sceneKind(engine) != "menu"; ++i) step(1.0 / 60);
    step(1.0);
    gf::Vec2 p;
    if (gf::desktop::findPressPoint(engine, "btnitem", p)) {
        print("bonus", p);
        press("btnitem");
        step(8.0);
    }
    if (!gf::desktop::findPressPoint(engine, "btnclassic", p)) {
        std::fprintf(stderr, "window_points: no classic button on the menu\n");
        return 1;
    }
    print("classic", p);
    press("btnclassic");
    step(4.0);
    GameBoardLayer* b = gf::desktop::runningBoard(engine);
    if (!b) {
        std::fprintf(stderr, "window_points: the classic board did not open\n");
        return 1;
    }
    for (int r = 0; r < b->rowCount; ++r)
        for (int c = 0; c < b->colCount; ++c) {
            gf::Vec2 q = pixel(b->convertToWorldSpace(b->positionOfElement(r, c)));
            std::printf("cell %d %d %d %d\n", r, c, static_cast<int>(q.x + 0.5f), static_cast<int>(q.y + 0.5f));
        }
    engine.end();
    engine.step(0);
    GlobalPlatform::setBridge(nullptr);
    return 0;
}
