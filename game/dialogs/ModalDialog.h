// The frame every dialog shares: a dimming mask under its layout, a touch listener that claims
// and swallows every touch while the dialog is open (nothing under it receives one), and its
// layout, loaded the first time it is shown. A dialog keeps its own names for its mask and its
// layout's root; the base fills them.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Layer.h"
#include "engine/input/Touch.h"
#include "engine/ui/Widget.h"
#include "game/base/KeyFocus.h"
#include "game/base/ScreenLayout.h"

namespace gf {
class Sprite;
}

// The keys: while it is open a dialog keeps every key from the screen under it, except the
// phone's back and Backspace, which keep their behaviour. Tab, Shift+Tab and the arrows move the
// focus between its buttons, Enter or Space presses the focused one, and a keyboard's Escape
// presses the button that closes it or goes on (when it has one).
class ModalDialog : public gf::Layer, public screen::CanvasLayout {
public:
    // On a new canvas: the mask covers it again and the fitted panel stands in its middle again.
    void layOut() override;

    // The dialog's focus over its buttons (the state line shows the focused one).
    const KeyFocus& keyFocus() const { return keyFocus_; }

    // Every touch is claimed, so the screen under the dialog receives none; moved and ended do
    // nothing. A dialog may override them.
    virtual bool onTouchBegan(gf::Touch&) { return true; }
    virtual void onTouchMoved(gf::Touch&) {}
    virtual void onTouchEnded(gf::Touch&) {}

protected:
    // The first call only: the mask (`picture` scaled over the visible screen, at `zOrder`, shown
    // or hidden) into `mask`, and the touch blocker. True when they were made by this call, so
    // that a dialog entering the scene again stacks no second mask or blocker.
    bool buildFrame(gf::Sprite*& mask, const char* picture, int zOrder, bool visible = false);

    // Shows the mask; the first call also loads the layout `file` into `root`, at the origin and
    // at `zOrder`. True when the layout was loaded by this call (the dialog then wires up its
    // widgets); false when it was loaded before or the file is missing (`root` stays null).
    bool loadLayoutOnce(gf::Sprite* mask, gf::ui::Widget*& root, const char* file, int zOrder = 100);

    // The frame and the layout of a dialog whose "middle" panel stands at the centre of the
    // screen, over a dimming mask: true when the layout was loaded by this call (the dialog then
    // wires up its widgets).
    bool buildCentred(gf::Sprite*& mask, gf::ui::Widget*& root, const char* file);
    // A new dialog of type D, set up by `setUp`, added to `parent`; null without a parent.
    template <class D, class SetUp>
    static D* openOn(gf::Node* parent, int zOrder, SetUp setUp) {
        if (!parent) return nullptr;
        D* dialog = gf::createNode<D>();
        if (!dialog) return nullptr;
        setUp(*dialog);
        parent->addChild(dialog, zOrder);
        return dialog;
    }

    // Stands `panel` in the middle of the canvas, scaled down where it would not fit (a phone
    // held sideways); it stays so on every new canvas.
    void fitPanel(gf::Node* panel);
    // What a dialog lays out again on a new canvas beyond its mask, before its panel is fitted.
    virtual void laidOut() {}

    // The buttons the keys move between, in order, and the one Escape presses (null: none).
    void setKeyButtons(std::vector<gf::ui::Widget*> buttons, const char* escapeButton);
    void setKeyButtons(gf::Node* root, std::initializer_list<const char*> names, const char* escapeButton);
    // A key the dialog handles beyond the focus (Ctrl+N on the result screen); true when it did.
    virtual bool onDialogKey(int /*keyCode*/) { return false; }
    // The keys the dialog keeps from the screen under it: all but the phone's back and Backspace.
    virtual bool keepsKey(int keyCode) const;

    KeyFocus keyFocus_;

private:
    void onKey(int keyCode);
    bool frameBuilt_ = false;
    gf::Node* mask_ = nullptr;
    gf::Node* fittedPanel_ = nullptr;
    std::string escapeButton_;
};
