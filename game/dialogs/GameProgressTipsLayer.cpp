// The continue-or-restart prompt of the level mode.
#include "game/dialogs/GameProgressTipsLayer.h"

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/core/Sprite.h"
#include "game/base/DialogSupport.h"
#include "game/base/VisibleRect.h"
#include "game/base/ModeScenes.h"
#include "game/state/GameManage.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

void GameProgressTipsLayer::InitMenu() {
    buildFrame(promptMask, "layermask.png", 90);
    LoadLayout();
}

void GameProgressTipsLayer::LoadLayout() {
    if (!loadLayoutOnce(promptMask, promptRoot, "progresstips.ExportJson")) return;

    DialogSupport::attach(promptRoot, "btnclose", [this](Widget* s, TouchEventType t) { onBtnClose(s, t); });
    DialogSupport::attach(promptRoot, "btnno", [this](Widget* s, TouchEventType t) { onBtnNo(s, t); });
    Widget* yes = DialogSupport::attach(promptRoot, "btnyes", [this](Widget* s, TouchEventType t) { onBtnYes(s, t); });
    DialogSupport::setNumber(DialogSupport::find(promptRoot, "leveltips"), GameManage::playerData.curLevel);
    setKeyButtons(promptRoot, {"btnyes", "btnno", "btnclose"}, "btnclose");

    if (yes) {
        yes->runAction(gf::RepeatForever::create(
            gf::Sequence::create({gf::ScaleTo::create(0.8, 1.05f), gf::ScaleTo::create(0.8, 1.0f)})));
    }
    promptRoot->runAction(gf::Sequence::create({gf::DelayTime::create(0.1), gf::MoveBy::create(0.05, {0, 8}),
                                                gf::MoveBy::create(0.05, {0, -8}), gf::MoveBy::create(0.05, {0, 5}),
                                                gf::MoveBy::create(0.05, {0, -5})}));
}

void GameProgressTipsLayer::ConfigLayout() {
    if (promptRoot) promptRoot->setPosition(layoutPosition);
}

void GameProgressTipsLayer::onBtnYes(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended || !DialogSupport::asButton(sender)) return;
    GameManage::playClickSound();
    // The saved board comes back only when there is one; with only a level saved a new board
    // is laid out at that level.
    gf::Layer* layer = createModeLayer(kModeCasual, GameManage::validMatrixData());
    if (!layer) return;
    gf::Engine::get()->replaceScene(createSceneWith(layer), 0.5f);
}

void GameProgressTipsLayer::onBtnNo(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended || !DialogSupport::asButton(sender)) return;
    GameManage::playClickSound();
    GameManage::setCurLevel(1);
    GameManage::setCurScore(0);
    GameManage::resetMatrixData();
    // Written at once: otherwise the store would hold level 1 and score 0 next to the old board
    // until the new board is laid, and a process ended meanwhile would offer that mix to continue.
    GameManage::saveData();
    if (gf::Scene* scene = createModeScene(kModeCasual)) gf::Engine::get()->replaceScene(scene, 0.5f);
}

void GameProgressTipsLayer::onBtnClose(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    GameManage::playClickSound();
    removeFromParent();
}

void GameProgressTipsLayer::laidOut() { screen::placeAt(promptRoot, VisibleRect::center() + gf::Vec2(0, 10)); }
