// The pause panel of the level mode.
#include "game/dialogs/GamePauseLayer.h"

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/core/Sprite.h"
#include "game/base/DialogSupport.h"
#include "game/dialogs/GameHelpLayer.h"
#include "game/base/ModeScenes.h"
#include "game/base/VisibleRect.h"
#include "game/base/WorkingLayers.h"
#include "game/board/BoardStates.h"
#include "game/platform/GlobalPlatform.h"
#include "game/state/GameManage.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

void GamePauseLayer::onEnter() {
    gf::Layer::onEnter();
    InitMenu();
}

void GamePauseLayer::InitMenu() {
    buildFrame(pauseMask, "layermaskan.png", 90);
    LoadLayout();
}

void GamePauseLayer::LoadLayout() {
    if (!loadLayoutOnce(pauseMask, pauseRoot, "pause.ExportJson")) return;
    pauseRoot->setOpacity(100);
    fitPanel(DialogSupport::find(pauseRoot, "middle"));

    DialogSupport::attach(pauseRoot, "btncontinue", [this](Widget* s, TouchEventType t) { onBtnReplay(s, t); });
    soundButton = DialogSupport::attach(pauseRoot, "btnsound", [this](Widget* s, TouchEventType t) { onBtnSound(s, t); });
    musicButton = DialogSupport::attach(pauseRoot, "btnmusic", [this](Widget* s, TouchEventType t) { onBtnMusic(s, t); });
    clickButton =
        DialogSupport::attach(pauseRoot, "btnclick", [this](Widget* s, TouchEventType t) { onBtnClickPattern(s, t); });
    DialogSupport::attach(pauseRoot, "btnrate", [this](Widget* s, TouchEventType t) { onBtnClose(s, t); });
    DialogSupport::attach(pauseRoot, "btnhelp", [this](Widget*, TouchEventType t) {
        if (t != TouchEventType::Ended) return;
        GameManage::playClickSound();
        GameHelpLayer::open(this, GameHelpLayer::kLevelMode);
    });
    setKeyButtons(pauseRoot, {"btncontinue", "btnsound", "btnmusic", "btnclick", "btnrate", "btnhelp"}, "btncontinue");

    DialogSupport::setButtonImage(soundButton, GameManage::SoundOn ? "zt_button_sound1.png" : "zt_button_sound2.png");
    DialogSupport::setButtonImage(musicButton, GameManage::MusicOn ? "zt_button_yinyue1.png" : "zt_button_yinyue2.png");
    DialogSupport::setButtonImage(clickButton, GameManage::getClickPattern() != 0 ? "zt_dianji_1.png" : "zt_dianji_2.png");

    pauseRoot->runAction(gf::FadeIn::create(0.2));
}

void GamePauseLayer::onBtnReplay(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    GameManage::playClickSound();
    if (DialogSupport::asButton(sender)) removeFromParent();
}

void GamePauseLayer::onBtnSound(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended || !DialogSupport::asButton(sender)) return;
    GameManage::playClickSound();
    bool on = GameManage::switchSound();
    DialogSupport::setButtonImage(sender, on ? "zt_button_sound1.png" : "zt_button_sound2.png");
}

void GamePauseLayer::onBtnMusic(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended || !DialogSupport::asButton(sender)) return;
    GameManage::playClickSound();
    bool on = GameManage::switchMusic();
    DialogSupport::setButtonImage(sender, on ? "zt_button_yinyue1.png" : "zt_button_yinyue2.png");
}

void GamePauseLayer::onBtnClickPattern(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    GameManage::playClickSound();
    // setClickPattern saves the profile.
    if (GameManage::getClickPattern() != 0) {
        GameManage::setClickPattern(0);
        DialogSupport::setButtonImage(sender, "zt_dianji_2.png");
    } else {
        GameManage::setClickPattern(1);
        DialogSupport::setButtonImage(sender, "zt_dianji_1.png");
    }
}

void GamePauseLayer::onBtnClose(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    GlobalPlatform::showFullAd();
    GameManage::playClickSound();
    // A level whose end sequence runs has already settled the profile.
    if (SavableModeLayer* level = gWorkingLayer.savable()) {
        if (!gamestate::isEnding(level->getGameState())) {
            level->saveMatrixData();
            GameManage::saveData();
        }
    }
    gf::Engine::get()->replaceScene(createMenuScene(), 0.6f);
}
