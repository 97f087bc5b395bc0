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
// Keys of a desktop keyboard, numbered by us (a phone has none of them).
constexpr int Tab = 300;
constexpr int Shift = 301;      // either shift key
constexpr int Ctrl = 302;       // either control key
constexpr int F1 = 303;
constexpr int Delete = 304;
constexpr int EscapeKey = 305;  // a keyboard's Escape (the phone's back button is Escape, above)
constexpr int Digit0 = 310;     // Digit0 + n: the digit n (0 to 9), on the main keys or the keypad
constexpr int LetterA = 320;    // LetterA + n: the n-th letter of the alphabet (A to Z)
constexpr int letter(char c) { return LetterA + (c >= 'a' ? c - 'a' : c - 'A'); }
constexpr int digit(int n) { return Digit0 + n; }
}  // namespace KeyCode

// Every listener of the running scene hears every key, the node drawn on top first, unless one
// swallows it: a listener whose `swallowKey` answers true for a key keeps that key's presses and
// releases from the listeners below it (a dialog keeps the keys it handles from the screen under it).
class KeyListener : public Object {
public:
    static Ref<KeyListener> create() { return makeRef<KeyListener>(); }
    std::function<void(int keyCode)> onKeyPressed;
    std::function<void(int keyCode)> onKeyReleased;
    std::function<bool(int keyCode)> swallowKey;
    bool enabled = true;
    Node* owner = nullptr;
};

}  // namespace gf
