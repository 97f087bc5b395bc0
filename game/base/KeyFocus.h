// The keyboard's focus over the buttons of a screen or a dialog: Tab and Shift+Tab move it,
// Enter and Space press the focused button as a touch on it would, and a gold ring around it
// shows where it is while the player uses the keys (it hides at the next touch).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/ui/Widget.h"

class KeyFocus {
public:
    KeyFocus() = default;
    ~KeyFocus();
    KeyFocus(const KeyFocus&) = delete;
    KeyFocus& operator=(const KeyFocus&) = delete;

    // The ring becomes a child of `owner` at `zOrder`; the owner keeps it.
    void attach(gf::Node* owner, int zOrder = 5000);
    // The buttons in focus order (not owned; a button that is hidden or disabled is skipped).
    // The focus starts on `first` (an index into `buttons`).
    void setButtons(std::vector<gf::ui::Widget*> buttons, int first = 0);
    // The buttons of `root` with these names, in this order; missing ones are left out.
    void setButtons(gf::Node* root, std::initializer_list<const char*> names);

    // Moves the focus to the next (+1) or previous (−1) button that can be pressed.
    void move(int step);
    // Moves the focus to the nearest button that can be pressed in the direction (dx, dy) on the
    // screen; false when there is none that way.
    bool moveToward(float dx, float dy);
    // Presses the focused button: its touch began, then ended. False when there is none.
    bool press();
    // Presses the named button of the list when it can be pressed (a shortcut key).
    bool pressNamed(const std::string& name);

    // Tab, Shift+Tab; the arrows too when `arrows` (a dialog, the menu), each to the nearest
    // button that way on the screen (in a grid, Down goes down); Enter and Space press. True when
    // the key was one of them.
    bool handleKey(int keyCode, bool arrows);

    // Whether this focus belongs to what is on top: the last focus attached whose owner is in the
    // running scene (a dialog opened over a screen takes the keys and the ring from it).
    bool onTop() const;

    // The focused button when the ring shows, else null.
    gf::ui::Widget* shownFocus() const;
    gf::ui::Widget* focused() const;
    // The buttons in focus order, hidden and disabled ones included (not owned).
    const std::vector<gf::ui::Widget*>& buttons() const { return buttons_; }
    // Whether the focus has been moved to the buttons since the last `leave` (a mode screen
    // moves between its board's cursor and its buttons).
    bool active() const { return active_; }
    void setActive(bool on) { active_ = on; }

    // Any button of `root` that a touch can press, by name (null when there is none).
    static gf::ui::Widget* pressable(gf::ui::Widget* button);
    // Presses a button as a touch would (began, then ended).
    static void pressButton(gf::ui::Widget* button);

private:
    class Ring;
    std::vector<gf::ui::Widget*> buttons_;
    int index_ = 0;
    bool active_ = true;
    Ring* ring_ = nullptr;  // child of the owner; retained until the focus goes
    static inline std::vector<const KeyFocus*> attached_;  // every live attached focus, oldest first
    friend class Ring;
};
