// What the screens share: the dimming mask, the touch blocker, widget look-ups and hooks, and
// the number and text labels of every kind the layouts use.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Types.h"
#include "engine/input/Touch.h"
#include "engine/ui/Widget.h"

namespace gf {
class Node;
class Sprite;
class SettingsStore;
class Audio;
}  // namespace gf

class DialogSupport {
public:
    using Handler = std::function<void(gf::ui::Widget* sender, gf::ui::TouchEventType type)>;

    // A sprite of an image file when one of that name exists, else of the sprite frame of that
    // name; null when neither exists.
    static gf::Sprite* createPicture(const std::string& name);
    // A sprite of the loaded sheets' frame `name`; null when no such frame is loaded (a missing
    // frame is skipped quietly, as every optional picture is).
    static gf::Sprite* spriteOfFrame(const std::string& name);
    // The same, with an empty sprite in place of a missing frame, so that whatever carries it (a
    // bonus line, a "+" sign, a thrown ball) still runs its course.
    static gf::Sprite* spriteOfFrameOrEmpty(const std::string& name);

    // The dimming sprite, added to `layer` and covering the whole canvas (screen::cover lays it
    // over a new canvas again). Null when the texture is missing.
    static gf::Sprite* addMask(gf::Node* layer, const std::string& picture, int zOrder, bool visible);

    // The night-blue background of the game's screens ("youxijiem_di.jpg") at the back of
    // `layer`, covering the whole canvas; null (nothing added) when it is missing.
    static gf::Sprite* addBackground(gf::Node* layer);

    // A one-by-one listener on `layer` that claims and swallows every touch, so nothing under
    // the dialog receives one while it is open.
    static void addTouchBlocker(gf::Node* layer, std::function<bool(gf::Touch&)> began,
                                std::function<void(gf::Touch&)> moved, std::function<void(gf::Touch&)> ended);

    static gf::ui::Widget* find(gf::Node* root, const std::string& name) {
        return gf::ui::Widget::seekByName(root, name);
    }
    // Finds the widget and gives it the touch handler; null (nothing attached) when it is missing.
    static gf::ui::Widget* attach(gf::Node* root, const std::string& name, Handler handler);
    // The widget as a button when it is one.
    static gf::ui::Button* asButton(gf::ui::Widget* widget) { return dynamic_cast<gf::ui::Button*>(widget); }
    // Sets a button's normal texture to a sprite frame of the loaded sheets; the button keeps its size.
    static void setButtonImage(gf::ui::Widget* button, const std::string& frame);

    // Shows a number as plain decimal text (StringConverter) in a text, atlas-text or atlas-label
    // node; any other node, or none, is left alone.
    static void setNumber(gf::Node* label, int value);
    static void setText(gf::Node* label, const std::string& text);
    // The text shown by such a node ("" for any other node).
    static std::string getText(const gf::Node* label);

    // The game's settings store (gameSettings()).
    static gf::SettingsStore* settings();
};
