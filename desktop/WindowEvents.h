// What the window's events mean for the app: the life cycle (minimised is the background,
// restored the foreground, closed is the background and then the end), resizing, full screen,
// and everything else as input.
#pragma once

#include <SDL.h>

namespace gf {
class Engine;
}

namespace gf::desktop {

class SdlInput;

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
