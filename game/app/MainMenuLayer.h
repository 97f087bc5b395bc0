// The main menu: music, coins, the three modes, the sound and music switches, the store page
// and the leaderboards, and once a day the daily bonus.
#pragma once

#include "game/base/ScreenLayout.h"

#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"
#include "game/base/KeyFocus.h"
#include "game/state/CoinListener.h"

class MainMenuLayer : public gf::ColorLayer, public CoinListener, public screen::CanvasLayout {
public:
    // The top bar at the top edge, the title and the buttons in portrait or side by side.
    void layOut() override;
    static MainMenuLayer* create() { return gf::createNode<MainMenuLayer>(); }
    // A new scene holding a new menu (the scene stays empty when the menu fails to build).
    static gf::Scene* createScene();

    MainMenuLayer() = default;
    ~MainMenuLayer() override;

    bool init() override;
    // Shows the profile's coins in "curcoincount".
    void onCoinChange() override;

    // Button handlers; each acts on the end of a touch only.
    // The daily deal: today's classic deal (DealOpening).
    void onBtnDaily(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    void openClassicMode(gf::ui::Widget* sender, gf::ui::TouchEventType type);  // classic
    void openLevelMode(gf::ui::Widget* sender, gf::ui::TouchEventType type);  // level mode
    void enterBtnJiejiGame(gf::ui::Widget* sender, gf::ui::TouchEventType type);     // survival
    void onBtnSound(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    void onBtnMusic(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    void onBtnFBLeaderBoard(gf::ui::Widget* sender, gf::ui::TouchEventType type);  // the store page
    void onBtnLeaderBoard(gf::ui::Widget* sender, gf::ui::TouchEventType type);

    gf::ui::Widget* getLayoutRoot() const { return layoutRoot; }
    // The keys: Tab, Shift+Tab and the arrows move the focus over the menu's buttons, Enter or
    // Space presses the focused one; Escape does nothing here.
    void onMenuKey(int keyCode);
    KeyFocus menuFocus;

    // Non-owning: "curcoincount" of the layout, or null.
    gf::ui::Widget* coinLabel = nullptr;

private:
    // Replaces the running scene with a new game of that mode through a 0.5 s fade.
    static void openMode(int mode);
    void openProgressTips();

    gf::ui::Widget* layoutRoot = nullptr;  // non-owning: the tree of "login.ExportJson"
    gf::Node* background_ = nullptr;
};
