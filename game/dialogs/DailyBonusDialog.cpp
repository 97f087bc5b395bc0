// The daily bonus dialog.
#include "game/dialogs/DailyBonusDialog.h"

#include "engine/actions/Action.h"
#include "engine/core/Services.h"
#include "engine/core/Sprite.h"
#include "engine/ui/LayoutReader.h"
#include "game/base/DialogSupport.h"
#include "game/base/VisibleRect.h"
#include "game/state/Profile.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

namespace {
constexpr const char* kLayout = "dailybonus.ExportJson";
constexpr const char* kStoneBreak = "jl_shikuai_1";
constexpr int kCellShift = 65536;
}  // namespace

// --- the flying coin ---

void FlyingBonusCoin::Anim() {
    if (!coin || !owner) {
        land();
        return;
    }
    gf::Vec2 local = owner->convertToNodeSpace(target);
    coin->runAction(gf::Sequence::create({gf::EaseSineOut::create(gf::ScaleTo::create(0.68, 1.8f)),
                                          gf::MoveTo::create(0.36, local), gf::CallFunc::create([this] { land(); })}));
}

void FlyingBonusCoin::land() {
    Profile::playSoundEffect("plinkett_jiesuan_jinbishangfei.mp3");
    Profile::addCoins(amount);
    Profile::writeAwardTime();
    if (coin) {
        gf::Sprite* sprite = coin;
        coin = nullptr;
        sprite->removeFromParent();
    }
    if (owner) owner->showLastBonus();
}

// --- the dialog ---

DailyBonusDialog::~DailyBonusDialog() { Profile::unRegisterCoinListener(this); }

void DailyBonusDialog::onEnter() {
    gf::Layer::onEnter();
    InitMenu();
}

void DailyBonusDialog::InitMenu() {
    if (buildFrame(bonusMask, "layermaskan.png", 90)) Profile::registerCoinListener(this);
    LoadLayout();
}

void DailyBonusDialog::LoadLayout() {
    if (!loadLayoutOnce(bonusMask, bonusRoot, kLayout)) return;
    fitPanel(DialogSupport::find(bonusRoot, "middle"));

    coinLabel = DialogSupport::find(bonusRoot, "curcoincount");
    if (coinLabel) {
        DialogSupport::setNumber(coinLabel, Profile::playerData.coins);
        shownCoins = Profile::playerData.coins;
    }
    coinIcon = DialogSupport::find(bonusRoot, "Image_coinpos");

    for (int n = 1; n <= 9; ++n) {
        int amount = 100;
        if (!bonusAmounts.empty()) {
            auto index = static_cast<std::size_t>(gf::Random::next()) % bonusAmounts.size();
            amount = bonusAmounts[index];
            bonusAmounts.erase(bonusAmounts.begin() + static_cast<std::ptrdiff_t>(index));
        }
        Widget* cell = DialogSupport::find(bonusRoot, "item" + std::to_string(n));
        if (!cell) continue;
        if (Widget* button = DialogSupport::find(cell, "btnitem")) {
            button->setTag(n * kCellShift + amount);
            button->addTouchEventListener([this](Widget* s, TouchEventType t) { onBtnItem(s, t); });
            itemButtons.push_back(button);
        }
        DialogSupport::setNumber(DialogSupport::find(cell, "coinrandcount"), amount);
    }

    // Nothing closes the bonus but a pick: Escape does nothing here.
    setKeyButtons(itemButtons, nullptr);

    runAction(gf::Sequence::create({gf::DelayTime::create(0.2), gf::CallFunc::create([this] {
                                        gf::ui::LayoutReader::playAnimation(kLayout, "animationdown", bonusRoot);
                                    })}));
}

gf::Node* DailyBonusDialog::cellOf(Widget* button) const {
    if (!button) return nullptr;
    return DialogSupport::find(bonusRoot, "item" + std::to_string(button->getTag() / kCellShift));
}

bool DailyBonusDialog::breakCell(Widget* button) {
    gf::Node* cell = cellOf(button);
    gf::Armature* stones = gf::Armature::create(kStoneBreak);
    if (!stones || !cell) return false;
    Profile::playSoundEffect("shitouza.mp3");
    stones->getAnimation()->play("Animation1");
    stones->setScale(2.0f);
    gf::Size size = cell->getContentSize();
    stones->setPosition(size.width * 0.5f, size.height * 0.5f);
    stones->getAnimation()->setMovementEventCallFunc(
        [this](gf::Armature* a, gf::MovementEventType e, const std::string& m) { animationEvent(a, e, m); });
    cell->addChild(stones, 1100);
    button->setVisible(false);
    // The cell's amount shows once its stone is broken.
    if (Widget* amount = DialogSupport::find(cell, "coinrandcount")) amount->setVisible(true);
    return true;
}

void DailyBonusDialog::onBtnItem(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended || !DialogSupport::asButton(sender) || choiceMade) return;
    choiceMade = true;
    // Without the stone-break animation the cell simply opens: the dialog has no other way to
    // close, so stopping here would leave it over the menu for good.
    if (!breakCell(sender)) sender->setVisible(false);
    runAction(gf::Sequence::create(
        {gf::DelayTime::create(0.36), gf::CallFunc::create([this, sender] { rewardStep(sender); })}));
}

void DailyBonusDialog::rewardStep(Widget* button) {
    gf::Node* cell = cellOf(button);
    Widget* icon = DialogSupport::find(cell, "itemicon");
    if (icon) icon->setVisible(false);

    gf::Sprite* coin = DialogSupport::createPicture("jl_jinbi.png");
    if (coin) {
        gf::Vec2 start = icon ? icon->getWorldPosition() : (cell ? cell->convertToWorldSpace({}) : gf::Vec2());
        coin->setPosition(convertToNodeSpace(start));
        addChild(coin, 6000);
    }
    if (coinIcon) lastCoinTarget = coinIcon->getWorldPosition();

    flyingCoin.coin = coin;
    flyingCoin.owner = this;
    flyingCoin.target = lastCoinTarget;
    flyingCoin.amount = button->getTag() & 0xff;
    chosenItem = button->getTag() / kCellShift;
    flyingCoin.Anim();
}

void DailyBonusDialog::showLastBonus() {
    std::vector<gf::Action*> steps;
    steps.push_back(gf::DelayTime::create(0.3));
    steps.push_back(gf::CallFunc::create([this] {
        double delay = 0;
        for (std::size_t i = 0; i < itemButtons.size(); ++i) {
            if (static_cast<int>(i) + 1 == chosenItem) continue;
            Widget* button = itemButtons[i];
            button->runAction(gf::Sequence::create(
                {gf::DelayTime::create(delay), gf::CallFunc::create([this, button] {
                     if (!breakCell(button)) button->setVisible(false);
                 })}));
            delay += 0.26;
        }
    }));
    steps.push_back(gf::DelayTime::create(2.34));
    steps.push_back(gf::CallFunc::create(
        [this] { gf::ui::LayoutReader::playAnimation(kLayout, "animationdown_down", bonusRoot); }));
    steps.push_back(gf::DelayTime::create(0.9));
    steps.push_back(gf::CallFunc::create([this] { removeFromParent(); }));
    runAction(gf::Sequence::create(steps));
}

void DailyBonusDialog::animationEvent(gf::Armature* animation, gf::MovementEventType event,
                                         const std::string& movement) {
    if (event == gf::MovementEventType::Complete && movement == "Animation1" && animation)
        animation->removeFromParent();
}

void DailyBonusDialog::onCoinChange() {
    if (!coinLabel) return;
    targetCoins = Profile::playerData.coins;
    coinStep = (targetCoins - shownCoins) / 20;
    // Every amount is at least 40, so the step is never 0 for a bonus; a coin change of under 20
    // from elsewhere still moves the counter.
    if (coinStep == 0) coinStep = targetCoins >= shownCoins ? 1 : -1;
    scheduleUpdate();
    if (coinIcon) {
        coinIcon->runAction(gf::Sequence::create({gf::ScaleTo::create(0.3, 1.2f), gf::ScaleTo::create(0.3, 1.0f)}));
    }
}

void DailyBonusDialog::update(float) {
    shownCoins += coinStep;
    bool reached = coinStep >= 0 ? shownCoins >= targetCoins : shownCoins <= targetCoins;
    if (reached) {
        shownCoins = targetCoins;
        unscheduleUpdate();
    }
    DialogSupport::setNumber(coinLabel, shownCoins);
}
