// Touches and keys, and the listeners nodes attach to receive them.
#pragma once

#include <functional>

#include "engine/core/Object.h"
#include "engine/core/Types.h"

namespace gf {

class Node;

// One finger (or the mouse button) from touch-down to touch-up. Locations are in design units.
struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previousLocation;
    Vec2 startLocation;
    Vec2 getLocation() const { return location; }
};

// One-by-one touch listener. `onTouchBegan` claims the touch by returning true; the claiming
// listener then receives moved, ended and cancelled. A swallowing claimer keeps the touch from
// every listener below it.
class TouchListener : public Object {
public:
    static Ref<TouchListener> create() { return makeRef<TouchListener>(); }

    std::function<bool(Touch&)> onTouchBegan;
    std::function<void(Touch&)> onTouchMoved;
    std::function<void(Touch&)> onTouchEnded;
    std::function<void(Touch&)> onTouchCancelled;
    bool swallowTouches = false;
    bool enabled = true;
    Node* owner = nullptr;  // set when attached; cleared when the node goes
};

// Key codes of the game (the phone's keys as the desktop maps them).
namespace KeyCode {
constexpr int None = 0;
constexpr int Escape = 6;     // the phone's back button
constexpr int Backspace = 7;
constexpr int Enter = 35;
constexpr int Space = 59;
constexpr int F11 = 57;
constexpr int Left = 26;
constexpr int Right = 27;
constexpr int Up = 28;
constexpr int Down = 29;
}  // namespace KeyCode

class KeyListener : public Object {
public:
    static Ref<KeyListener> create() { return makeRef<KeyListener>(); }
    std::function<void(int keyCode)> onKeyPressed;
    std::function<void(int keyCode)> onKeyReleased;
    bool enabled = true;
    Node* owner = nullptr;
};

}  // namespace gf
