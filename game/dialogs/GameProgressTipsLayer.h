// The prompt the menu's level-mode button opens when a saved level-mode game exists: continue
// it, start again from level 1, or close.
#pragma once

#include "engine/core/Layer.h"
#include "engine/input/Touch.h"
#include "engine/ui/Widget.h"

namespace gf {
class Sprite;
}

class GameProgressTipsLayer : public gf::Layer {
public:
    static GameProgressTipsLayer* create() { return gf::createNode<GameProgressTipsLayer>(); }
    GameProgressTipsLayer() = default;
    ~GameProgressTipsLayer() override = default;

    void onEnter() override { gf::Layer::onEnter(); }
    void onExit() override { gf::Layer::onExit(); }
    // Every touch is claimed (and swallowed); moved and ended do nothing.
    virtual bool onTouchBegan(gf::Touch&) { return true; }
    virtual void onTouchMoved(gf::Touch&) {}
    virtual void onTouchEnded(gf::Touch&) {}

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

private:
    bool menuBuilt_ = false;
};
