// The program's assembly and its frame loops (headless and windowed).
#include "desktop/DesktopApp.h"

#include <SDL.h>

#include <cstdio>

#include "engine/audio/RecordingAudio.h"
#include "engine/core/Engine.h"
#include "engine/core/Layer.h"
#include "engine/core/Services.h"
#include "engine/render/Renderer.h"
#include "engine/store/SqliteStore.h"
#include "game/app/AppDelegate.h"

namespace gf::desktop {

namespace {
constexpr float kFrame = 1.0f / 60.0f;

std::string storePath(const Options& o) { return o.store.empty() ? SqliteStore::defaultPath() : o.store; }

// The game's own delegate decides the design canvas and its policy from the frame size.
void setUp(Engine& engine, AppDelegate& delegate, const Options& o) {
    engine.getView().setFrameSize(o.size);
    AppDelegate::fixedSeed = o.seed;
    if (o.date) Clock::setFixedDate(*o.date);
    engine.launch(&delegate);
}

int runHeadless(const Options& o) {
    Engine engine;
    RecordingAudio audio;
    SqliteStore store(storePath(o));
    NullRenderer renderer;
    AppDelegate delegate;
    engine.setAudio(&audio);
    engine.setSettingsStore(&store);
    engine.setRenderer(&renderer);
    setUp(engine, delegate, o);
    long frames = o.frames ? *o.frames : 0;
    for (long i = 0; i < frames && !engine.isEnded(); ++i) engine.step(kFrame);
    return 0;
}

int runWindowed(const Options& o) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "glimmerfold: cannot open a window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("glimmerFold", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          static_cast<int>(o.size.width), static_cast<int>(o.size.height),
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "glimmerfold: cannot open a window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    Engine engine;
    RecordingAudio audio;
    SqliteStore store(storePath(o));
    AppDelegate delegate;
    engine.setAudio(&audio);
    engine.setSettingsStore(&store);
    setUp(engine, delegate, o);
    long frame = 0;
    bool quit = false;
    bool inBackground = false;
    while (!quit && !engine.isEnded()) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT) {
                // Closing the window is going to the background (the game in play is kept), then quitting.
                if (!inBackground) engine.enterBackground();
                quit = true;
            } else if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_MINIMIZED && !inBackground) {
                engine.enterBackground();
                inBackground = true;
            } else if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_RESTORED && inBackground) {
                engine.enterForeground();
                inBackground = false;
            }
        }
        if (quit) break;
        engine.step(kFrame);
        if (sdl) {
            SDL_SetRenderDrawColor(sdl, 12, 18, 48, 255);
            SDL_RenderClear(sdl);
            SDL_RenderPresent(sdl);
        }
        if (o.frames && ++frame >= *o.frames) break;
        SDL_Delay(16);
    }
    if (sdl) SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
}  // namespace

int runProgram(const Options& o) { return o.headless ? runHeadless(o) : runWindowed(o); }

}  // namespace gf::desktop
