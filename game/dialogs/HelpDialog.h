// How to play: a short illustrated page for the rules, each mode, the play items and the keys,
// turned with the arrow buttons (or the arrow keys).
#pragma once

#include "engine/ui/Widget.h"
#include "game/dialogs/ModalDialog.h"

namespace gf {
class Sprite;
}

class HelpDialog : public ModalDialog {
public:
    // The pages, in order.
    enum Page { kRules = 0, kLevelMode, kClassic, kSurvival, kItems, kKeys, kPageCount };

    static HelpDialog* create() { return gf::createNode<HelpDialog>(); }
    // A new help on `page`, added to `parent` (the menu, a mode, a dialog's scene).
    static HelpDialog* open(gf::Node* parent, int page, int zOrder = 5000);

    // Builds itself the first time it enters the scene (its layout, then LoadLayout).
    void onEnter() override;
    // Wires up the widgets of the layout just loaded.
    void LoadLayout();
    void showPage(int page);
    // The left and right keys turn the pages too.
    bool onDialogKey(int keyCode) override;
    void onBtnClose(gf::ui::Widget* sender, gf::ui::TouchEventType type);

    // The settings key that tells whether the level mode's help has opened on its own already.
    static constexpr const char* kSeenKey = "helpseen";

    int page = kRules;
    // Non-owning pointers to children of the layer.
    gf::ui::Widget* helpRoot = nullptr;
    gf::Sprite* helpMask = nullptr;
    gf::Node* art = nullptr;  // "helpart": the page's picture, made anew for each page
};
