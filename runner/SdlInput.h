// Turns SDL's mouse, finger and key events into the engine's touches (in design units) and keys.
#pragma once

#include <SDL.h>

#include <map>
#include <set>

#include "engine/core/Types.h"

namespace gf {
class Engine;
}

namespace gf::desktop {

class SdlInput {
public:
    // The touch id of the left mouse button; fingers take the smallest free id above it.
    static constexpr int kMouseTouch = 0;

    explicit SdlInput(Engine& engine) : engine_(engine) {}

    // The window's size in SDL's window coordinates (mouse positions), which may differ from the
    // frame in pixels on high-density screens. Until it is set both are taken to be equal.
    void setWindowSize(int width, int height) { windowW_ = width, windowH_ = height; }

    // Queues on the engine what the event means for the game; false when it is not input.
    bool handle(const SDL_Event& event);
    // Cancels every touch in progress (the window goes away or loses the pointer).
    void cancelAll();
    bool mouseDown() const { return mouseDown_; }
    std::size_t fingersDown() const { return fingers_.size(); }

    // The game's key code for an SDL key, 0 when the game has none.
    static int keyCode(SDL_Keycode key);
    // The game's clipboard becomes the system's (SDL's video must be up), or, with false, the
    // process's own again (before SDL quits).
    static void connectClipboard(bool on);

private:
    Vec2 windowToDesign(float x, float y) const;
    Vec2 fingerToDesign(float nx, float ny) const;
    int fingerId(SDL_FingerID finger, bool create);

    Engine& engine_;
    int windowW_ = 0, windowH_ = 0;
    bool mouseDown_ = false;
    Vec2 lastMouse_;
    std::map<SDL_FingerID, int> fingers_;  // finger → touch id
    std::map<int, Vec2> fingerPoints_;     // touch id → last point
    std::set<int> keysDown_;               // the game's codes of the keys held
};

}  // namespace gf::desktop
