// The continue-or-restart prompt of the level mode.
#include "game/dialogs/ContinueLevelDialog.h"

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/core/Sprite.h"
#include "game/base/DialogSupport.h"
#include "game/base/VisibleRect.h"
#include "game/base/ModeScenes.h"
#include "game/state/Profile.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

void ContinueLevelDialog::InitMenu() {
    buildFrame(promptMask, "layermask.png", 90);
    LoadLayout();
}

void ContinueLevelDialog::LoadLayout() {
    if (!loadLayoutOnce(promptMask, promptRoot, "progresstips.ExportJson")) return;

    DialogSupport::attach(promptRoot, "btnclose", [this](Widget* s, TouchEventType t) { onBtnClose(s, t); });
    DialogSupport::attach(promptRoot, "btnno", [this](Widget* s, TouchEventType t) { onBtnNo(s, t); });
    Widget* yes = DialogSupport::attach(promptRoot, "btnyes", [this](Widget* s, TouchEventType t) { onBtnYes(s, t); });
    DialogSupport::setNumber(DialogSupport::find(promptRoot, "leveltips"), Profile::playerData.curLevel);
    setKeyButtons(promptRoot, {"btnyes", "btnno", "btnclose"}, "btnclose");

    if (yes) {
        yes->runAction(gf::RepeatForever::create(
            gf::Sequence::create({gf::ScaleTo::create(0.8, 1.05f), gf::ScaleTo::create(0.8, 1.0f)})));
    }
    promptRoot->runAction(gf::Sequence::create({gf::DelayTime::create(0.1), gf::MoveBy::create(0.05, {0, 8}),
                                                gf::MoveBy::create(0.05, {0, -8}), gf::MoveBy::create(0.05, {0, 5}),
                                                gf::MoveBy::create(0.05, {0, -5})}));
}

void ContinueLevelDialog::ConfigLayout() {
    if (promptRoot) promptRoot->setPosition(layoutPosition);
}

void ContinueLevelDialog::onBtnYes(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended || !DialogSupport::asButton(sender)) return;
    Profile::playClickSound();
    // The saved board comes back only when there is one; with only a level saved a new board
    // is laid out at that level.
    gf::Layer* layer = createModeLayer(kModeCasual, Profile::validMatrixData());
    if (!layer) return;
    gf::Engine::get()->replaceScene(createSceneWith(layer), 0.5f);
}

void ContinueLevelDialog::onBtnNo(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended || !DialogSupport::asButton(sender)) return;
    Profile::playClickSound();
    Profile::setCurLevel(1);
    Profile::setCurScore(0);
    Profile::resetMatrixData();
    // Written at once: otherwise the store would hold level 1 and score 0 next to the old board
    // until the new board is laid, and a process ended meanwhile would offer that mix to continue.
    Profile::saveData();
    if (gf::Scene* scene = createModeScene(kModeCasual)) gf::Engine::get()->replaceScene(scene, 0.5f);
}

void ContinueLevelDialog::onBtnClose(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playClickSound();
    removeFromParent();
}

void ContinueLevelDialog::laidOut() { screen::placeAt(promptRoot, VisibleRect::center() + gf::Vec2(0, 10)); }
