// The once-a-day reward: nine closed cells, each hiding a coin amount. The player opens one, its
// coin flies to the counter and is credited, the date is stored, the other cells break open and
// the dialog closes by itself.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/Armature.h"
#include "engine/ui/Widget.h"
#include "game/dialogs/ModalDialog.h"
#include "game/state/CoinListener.h"

namespace gf {
class Sprite;
}

class DailyBonusDialog;

// One flying coin: from the opened cell to the dialog's coin counter.
struct FlyingBonusCoin {
    gf::Sprite* coin = nullptr;            // non-owning: a child of the dialog
    DailyBonusDialog* owner = nullptr;  // the dialog that owns the flight (and the sprite)
    gf::Vec2 target;                       // landing point, world coordinates
    int amount = 0;                        // coins credited on landing

    // Grows the coin, flies it to the landing point, then credits the amount, stores today's
    // date, removes the coin and lets the dialog reveal the other cells.
    void Anim();
    // What happens on landing (also at once when there is no coin picture to fly).
    void land();
};

class DailyBonusDialog : public ModalDialog, public CoinListener {
public:
    static DailyBonusDialog* create() { return gf::createNode<DailyBonusDialog>(); }
    DailyBonusDialog() = default;
    ~DailyBonusDialog() override;

    void onEnter() override;
    // The rolling coin counter, one step a frame while it runs.
    void update(float dt) override;
    // Starts the counter rolling towards the profile's coins.
    void onCoinChange() override;

    void InitMenu();
    void LoadLayout();
    // Opens a cell (the first one pressed; every later press is ignored).
    void onBtnItem(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    // Breaks the other cells open one by one, then plays the exit animation and closes.
    void showLastBonus();
    // Removes a stone-break animation once its "Animation1" has completed.
    void animationEvent(gf::Armature* animation, gf::MovementEventType event, const std::string& movement);

    // Amounts not yet dealt to a cell; each is dealt once.
    std::vector<int> bonusAmounts{40, 60, 80, 100, 120, 140, 160, 180, 200};
    // The cell buttons in cell order (non-owning). Each one's tag is cell number × 65536 + amount.
    std::vector<gf::ui::Widget*> itemButtons;
    int chosenItem = -1;  // 1 to 9 once the coin of the opened cell is shown
    bool choiceMade = false;
    // Non-owning pointers to children of the layer.
    gf::ui::Widget* bonusRoot = nullptr;
    gf::Sprite* bonusMask = nullptr;
    gf::ui::Widget* coinLabel = nullptr;  // "curcoincount"
    gf::ui::Widget* coinIcon = nullptr;   // "Image_coinpos": where the coin lands
    int shownCoins = 0, targetCoins = 0, coinStep = 0;
    gf::Vec2 lastCoinTarget;
    FlyingBonusCoin flyingCoin;

private:
    // The cell widget ("item1" … "item9") of a cell button, from the cell number in its tag.
    gf::Node* cellOf(gf::ui::Widget* button) const;
    // Hides the cell's button and plays the stone break over the cell; false when the animation
    // cannot be made (the button is then left as it is).
    bool breakCell(gf::ui::Widget* button);
    void rewardStep(gf::ui::Widget* button);
};
