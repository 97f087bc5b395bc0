// The pause panel of the level mode.
#include "game/dialogs/PauseDialog.h"

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/core/Sprite.h"
#include "game/base/DialogSupport.h"
#include "game/dialogs/HelpDialog.h"
#include "game/base/ModeScenes.h"
#include "game/base/VisibleRect.h"
#include "game/base/WorkingLayers.h"
#include "game/board/BoardStates.h"
#include "game/platform/GlobalPlatform.h"
#include "game/state/Profile.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

// Builds a panel over the running level when the layer enters the scene and wires its buttons to
// handlers. onEnter runs InitMenu, which makes the mask first and then calls LoadLayout, which
// puts the layout on that mask and shows the current settings on the three switches. A switch
// changes the profile and then its own picture; continue takes the panel away, and the menu button
// saves a level still in play before it changes the scene. Each handler acts on the Ended touch
// event alone, so one tap counts once.
void PauseDialog::onEnter() {
    gf::Layer::onEnter();
    InitMenu();
}

void PauseDialog::InitMenu() {
    buildFrame(pauseMask, "layermaskan.png", 90);
    LoadLayout();
}

// When loadLayoutOnce answers false nothing below runs, so pauseRoot is not touched and no button
// is wired.
void PauseDialog::LoadLayout() {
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
        Profile::playClickSound();
        HelpDialog::open(this, HelpDialog::kLevelMode);
    });
    setKeyButtons(pauseRoot, {"btncontinue", "btnsound", "btnmusic", "btnclick", "btnrate", "btnhelp"}, "btncontinue");

    // The pictures follow the same rule as the handlers below: the one ending in 1 means on, or a
    // click pattern other than 0, and 2 the opposite. A change here needs the same change there.
    DialogSupport::setButtonImage(soundButton, Profile::SoundOn ? "zt_button_sound1.png" : "zt_button_sound2.png");
    DialogSupport::setButtonImage(musicButton, Profile::MusicOn ? "zt_button_yinyue1.png" : "zt_button_yinyue2.png");
    DialogSupport::setButtonImage(clickButton, Profile::getClickPattern() != 0 ? "zt_dianji_1.png" : "zt_dianji_2.png");

    pauseRoot->runAction(gf::FadeIn::create(0.2));
}

void PauseDialog::onBtnReplay(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playClickSound();
    if (DialogSupport::asButton(sender)) removeFromParent();
}

void PauseDialog::onBtnSound(Widget* sender, TouchEventType type) {
    // The sender is tested before the switch, so a widget that is not a button leaves the setting
    // as it was.
    if (type != TouchEventType::Ended || !DialogSupport::asButton(sender)) return;
    Profile::playClickSound();
    bool on = Profile::switchSound();
    DialogSupport::setButtonImage(sender, on ? "zt_button_sound1.png" : "zt_button_sound2.png");
}

void PauseDialog::onBtnMusic(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended || !DialogSupport::asButton(sender)) return;
    Profile::playClickSound();
    bool on = Profile::switchMusic();
    DialogSupport::setButtonImage(sender, on ? "zt_button_yinyue1.png" : "zt_button_yinyue2.png");
}

void PauseDialog::onBtnClickPattern(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playClickSound();
    // setClickPattern saves the profile.
    if (Profile::getClickPattern() != 0) {
        Profile::setClickPattern(0);
        DialogSupport::setButtonImage(sender, "zt_dianji_2.png");
    } else {
        Profile::setClickPattern(1);
        DialogSupport::setButtonImage(sender, "zt_dianji_1.png");
    }
}

void PauseDialog::onBtnClose(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    GlobalPlatform::showFullAd();
    Profile::playClickSound();
    // A level whose end sequence runs has already settled the profile.
    if (SavableModeLayer* level = gWorkingLayer.savable()) {
        if (!gamestate::isEnding(level->getGameState())) {
            // Saved before the scene is replaced, while the level is still there to be asked. With
            // no savable level, or one that is ending, both calls are skipped and only the scene
            // changes.
            level->saveMatrixData();
            Profile::saveData();
        }
    }
    gf::Engine::get()->replaceScene(createMenuScene(), 0.6f);
}
