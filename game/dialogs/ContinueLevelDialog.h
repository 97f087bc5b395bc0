// The prompt the menu's level-mode button opens when a saved level-mode game exists: continue
// it, start again from level 1, or close.
#pragma once

#include "engine/ui/Widget.h"
#include "game/dialogs/ModalDialog.h"

namespace gf {
class Sprite;
}

class ContinueLevelDialog : public ModalDialog {
public:
    static ContinueLevelDialog* create() { return gf::createNode<ContinueLevelDialog>(); }
    ContinueLevelDialog() = default;
    ~ContinueLevelDialog() override = default;

    // The mask and the touch blocker, then LoadLayout.
    void InitMenu();
    // Shows the mask; the first time also loads "progresstips.ExportJson" and starts its pulse and jolt.
    void LoadLayout();
    // Places the layout at layoutPosition.
    void ConfigLayout();

    void onBtnYes(gf::ui::Widget* sender, gf::ui::TouchEventType type);    // continue the saved game
    void onBtnNo(gf::ui::Widget* sender, gf::ui::TouchEventType type);     // start again from level 1
    void onBtnClose(gf::ui::Widget* sender, gf::ui::TouchEventType type);  // back to the menu as it was

    gf::Vec2 layoutPosition;                // set by the opener
    gf::ui::Widget* promptRoot = nullptr;   // non-owning: the layout's tree
    gf::Sprite* promptMask = nullptr;       // non-owning: the dimming sprite

protected:
    // The prompt stays in the middle of a new canvas.
    void laidOut() override;
};
