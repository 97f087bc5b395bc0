// Play a deal: shows the number of the board in play (and copies it), and takes a deal number,
// typed on its keypad or the keyboard or pasted, to deal that board. The opener deals it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Widget.h"
#include "game/dialogs/ModalDialog.h"

namespace gf {
class Sprite;
}

class DealDialog : public ModalDialog {
public:
    static DealDialog* create() { return gf::createNode<DealDialog>(); }
    // A new dialog added to `parent`: `current` is the deal of the board in play (0: none known),
    // `suggested` the number first offered (0: none); `play` deals a number the player chose.
    static DealDialog* open(gf::Node* parent, std::uint32_t current, std::uint32_t suggested,
                               std::function<void(std::uint32_t)> play, int zOrder = 4000);

    // Builds itself the first time it enters the scene (its layout, then LoadLayout).
    void onEnter() override;
    // Wires up the widgets of the layout just loaded.
    void LoadLayout();

    // The entry: digits typed (nine at most), one taken back, a deal id or a link to one pasted.
    void typeDigit(int digit);
    void eraseDigit();
    void paste(const std::string& text);
    // Copies the current deal's link (the page's address with it, or its id) to the clipboard.
    void copyCurrent();
    // "btncopy": offers the current deal's link to pass on (the share sheet, or the clipboard).
    void shareCurrent();
    // The current deal's id, "1-123456789".
    std::string currentId() const;
    // Deals the entry's number when it is a deal number, and closes; else shows what is wanted.
    void playEntry();
    void onBtnClose(gf::ui::Widget* sender, gf::ui::TouchEventType type);

    // Digits type, Delete and Backspace take one back, Ctrl+V pastes, Ctrl+C copies.
    bool onDialogKey(int keyCode) override;
    // Backspace is the entry's here, not the phone's back.
    bool keepsKey(int keyCode) const override;

    std::uint32_t current = 0;
    std::string entry;
    std::function<void(std::uint32_t)> onPlay;
    // Non-owning pointers to children of the layer.
    gf::ui::Widget* dealRoot = nullptr;
    gf::Sprite* dealMask = nullptr;

protected:
    // Portrait, the keypad under the entry; landscape (a phone held sideways), beside it.
    void laidOut() override;

private:
    void showEntry();
    struct Placed {
        gf::ui::Widget* widget;
        gf::Vec2 position;
        gf::Size size;
    };
    std::vector<Placed> portrait_;  // the layout's own places, as loaded
};
