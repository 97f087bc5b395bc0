// What the window's events mean for the app: the life cycle (minimised is the background,
// restored the foreground, closed is the background and then the end), resizing, full screen,
// and everything else as input.
#pragma once

#include <SDL.h>

#include "engine/core/Types.h"

namespace gf {
class Engine;
class SdlRenderer;
}

namespace gf::desktop {

class SdlInput;

// The window's frame in pixels: the renderer's output, else the window's own size. `input` is
// told the window's size in SDL's window coordinates (its mouse positions), which differs from
// the frame on high-density screens.
Size followWindow(const SdlRenderer& renderer, SDL_Window* window, SdlInput& input);

// The way out of the app: it goes to the background (so a game in play is kept) unless it is
// there already, then ends; its scenes are torn down and the settings flushed.
void quitApp(Engine& engine, bool inBackground);

class WindowEvents {
public:
    enum class Outcome {
        None,
        Quit,              // the window was closed (or the program told to end)
        Resized,           // the window's size changed: the frame must follow it
        ToggleFullscreen,  // F11
    };

    WindowEvents(Engine& engine, SdlInput& input) : engine_(engine), input_(input) {}

    Outcome handle(const SDL_Event& event);
    // Whether after this event the window must be drawn and shown whole (its picture was lost,
    // or it came back or changed size), not only where the scene changed.
    static bool needsWholeFrame(const SDL_Event& event);
    bool inBackground() const { return background_; }

    // Ends the app once (quitApp), touches in progress cancelled first.
    void quit();

private:
    Outcome windowEvent(const SDL_WindowEvent& w);

    Engine& engine_;
    SdlInput& input_;
    bool background_ = false;
    bool quit_ = false;
};

}  // namespace gf::desktop
