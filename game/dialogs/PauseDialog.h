// The level mode's pause panel: continue, the sound, music and touch-mode switches, and a way
// back to the menu that saves the level.
#pragma once

#include "engine/ui/Widget.h"
#include "game/dialogs/ModalDialog.h"

namespace gf {
class Sprite;
}

class PauseDialog : public ModalDialog {
public:
    static PauseDialog* create() { return gf::createNode<PauseDialog>(); }
    PauseDialog() = default;
    ~PauseDialog() override = default;

    // The base enter, then InitMenu: the panel builds itself when it enters the scene.
    void onEnter() override;

    void InitMenu();
    void LoadLayout();

    void onBtnReplay(gf::ui::Widget* sender, gf::ui::TouchEventType type);        // continue
    void onBtnSound(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    void onBtnMusic(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    void onBtnClickPattern(gf::ui::Widget* sender, gf::ui::TouchEventType type);  // touch mode
    void onBtnClose(gf::ui::Widget* sender, gf::ui::TouchEventType type);         // save and leave

    // Non-owning pointers to children of the layer.
    gf::ui::Widget* pauseRoot = nullptr;
    gf::Sprite* pauseMask = nullptr;
    gf::ui::Widget* soundButton = nullptr;
    gf::ui::Widget* musicButton = nullptr;
    gf::ui::Widget* clickButton = nullptr;
};
