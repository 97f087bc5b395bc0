// The window's events.
#include "runner/WindowEvents.h"

#include "runner/SdlInput.h"
#include "engine/core/Engine.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/store/SettingsStore.h"

namespace gf::desktop {

// Decides what each SDL event means for the app and returns the outcome the caller has to act on,
// such as quitting or resizing. Window events drive the engine between background and foreground,
// with one flag guarding against doing either twice; what is not claimed here goes on to the input
// object. Leaving the app cancels open input first, then takes the engine through background, end
// and a last step before the settings are flushed.
WindowEvents::Outcome WindowEvents::handle(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_QUIT: return Outcome::Quit;
        case SDL_WINDOWEVENT: return windowEvent(ev.window);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // F11 belongs to the window, not to the game.
            if (ev.key.keysym.sym == SDLK_F11)
                return ev.type == SDL_KEYDOWN && !ev.key.repeat ? Outcome::ToggleFullscreen : Outcome::None;
            // Ctrl+Q quits as closing the window does.
            if (ev.key.keysym.sym == SDLK_q && (ev.key.keysym.mod & KMOD_CTRL) != 0)
                return ev.type == SDL_KEYDOWN ? Outcome::Quit : Outcome::None;
            input_.handle(ev);
            return Outcome::None;
        case SDL_RENDER_TARGETS_RESET:
        // Reset render targets have lost their contents, so the scene is marked as changed to be
        // drawn again.
        case SDL_RENDER_DEVICE_RESET: Node::markSceneChanged(); return Outcome::None;
        default: input_.handle(ev); return Outcome::None;
    }
}

bool WindowEvents::needsWholeFrame(const SDL_Event& ev) {
    if (ev.type == SDL_RENDER_TARGETS_RESET || ev.type == SDL_RENDER_DEVICE_RESET) return true;
    if (ev.type != SDL_WINDOWEVENT) return false;
    switch (ev.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: return true;
        default: return false;
    }
}

WindowEvents::Outcome WindowEvents::windowEvent(const SDL_WindowEvent& w) {
    switch (w.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!background_) {
                background_ = true;
                // Touches and keys are let go before the engine enters the background, so their
                // cancellations are queued ahead of that change.
                input_.cancelAll();
                engine_.enterBackground();
            }
            return Outcome::None;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            // SDL may send several of these events for one return, and a window first shown was
            // never in the background; only the first after a minimise wakes the engine.
            if (background_) {
                background_ = false;
                engine_.enterForeground();
                Node::markSceneChanged();
            }
            return Outcome::None;
        case SDL_WINDOWEVENT_SIZE_CHANGED: Node::markSceneChanged(); return Outcome::Resized;
        case SDL_WINDOWEVENT_EXPOSED: Node::markSceneChanged(); return Outcome::None;
        // Keys held when another window takes the keyboard are let go.
        case SDL_WINDOWEVENT_FOCUS_LOST: input_.cancelAll(); return Outcome::None;
        case SDL_WINDOWEVENT_CLOSE: return Outcome::Quit;
        default: return Outcome::None;
    }
}

Size followWindow(const SdlRenderer& renderer, SDL_Window* window, SdlInput& input) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    input.setWindowSize(w, h);
    int pw = 0, ph = 0;
    renderer.outputSize(pw, ph);
    // Without a usable output size the window's own size serves as the frame, which makes the
    // mouse scale 1.
    if (pw <= 0 || ph <= 0) pw = w, ph = h;
    return {static_cast<float>(pw), static_cast<float>(ph)};
}

void quitApp(Engine& engine, bool inBackground) {
    if (!inBackground) engine.enterBackground();
    engine.end();
    engine.step(0);  // tears the scenes down
    if (SettingsStore* s = engine.getSettingsStore()) s->flush();
}

void WindowEvents::quit() {
    // A second call does nothing, so the engine is ended and flushed once.
    if (quit_) return;
    quit_ = true;
    input_.cancelAll();
    quitApp(engine_, background_);
    background_ = true;
}

}  // namespace gf::desktop
