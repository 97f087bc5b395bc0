// The screen of the classic and survival modes.
#include "game/modes/ClassicScreenLayer.h"

#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Sprite.h"
#include "engine/input/Touch.h"
#include "engine/ui/LayoutReader.h"
#include "engine/core/Services.h"
#include "game/base/DialogSupport.h"
#include "game/dialogs/DealDialog.h"
#include "game/dialogs/HelpDialog.h"
#include "game/base/ModeScenes.h"
#include "game/base/VisibleRect.h"
#include "game/platform/GlobalPlatform.h"
#include "game/state/DailyRecord.h"
#include "game/state/Profile.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

namespace {
void goToMenu(float fade) {
    if (gf::Engine* e = gf::Engine::get()) e->replaceScene(createMenuScene(), fade);
}
}  // namespace

ClassicScreenLayer::ClassicScreenLayer(const BoardParams& params) : BoardLayer(params) {}

bool ClassicScreenLayer::buildScreen() {
    createElementLayer();
    Profile::registerCoinListener(this);

    // The geometry before the layout: it gives flying numbers a default target, which the
    // layout's score label then replaces.
    initGeometry();

    classicRoot = gf::ui::LayoutReader::widgetFromFile(kLayoutFile);
    if (classicRoot) {
        addChild(classicRoot, 1000);
        placeWidgets();
        // The bonus panel's labels, the two scores, and where flying numbers go.
        attachLayout(classicRoot);
        DialogSupport::attach(classicRoot, "btnpause", [this](Widget* s, TouchEventType t) { onBtnPause(s, t); });
        DialogSupport::attach(classicRoot, "btn_menu", [this](Widget* s, TouchEventType t) { onBtnMenu(s, t); });
        DialogSupport::attach(classicRoot, "btn_undo", [this](Widget* s, TouchEventType t) { onBtnUndo(s, t); });
        DialogSupport::attach(classicRoot, "btn_redo", [this](Widget* s, TouchEventType t) { onBtnRedo(s, t); });
        DialogSupport::attach(classicRoot, "btn_deal", [this](Widget* s, TouchEventType t) { onBtnDeal(s, t); });
    }
    layoutLoaded(classicRoot);
    screenFocus.setButtons(classicRoot, {"btnpause", "btn_undo", "btn_redo", "btn_deal", "btn_menu"});
    screenFocus.setActive(false);

    background_ = DialogSupport::addBackground(this);

    hintBlocked = false;
    settleStep = &BoardLayer::tickClassic;

    initInput();
    initTipPreview(arrangement.tipCentre);
    GlobalPlatform::prepareFullAd();

    // The back key leaves for the menu without saving the board.
    auto keys = gf::KeyListener::create();
    keys->onKeyReleased = [](int code) {
        if (code == gf::KeyCode::Backspace) goToMenu(0.5f);
    };
    addKeyListener(keys);

    restart();
    initBackGroundGrid();
    return true;
}

void ClassicScreenLayer::placeWidgets() {
    const screen::ModeArrangement& a = arrangement;
    if (Widget* w = DialogSupport::find(classicRoot, "middle")) {
        w->setScale(a.stripScale);
        screen::placeAt(w, a.headerTop);
    }
    if (Widget* w = DialogSupport::find(classicRoot, "middle_left")) w->setPositionX(-a.stripHalfWidth);
    if (Widget* w = DialogSupport::find(classicRoot, "middle_right")) w->setPositionX(a.stripHalfWidth);
    if (Widget* w = DialogSupport::find(classicRoot, "buttom")) {
        w->setScale(a.stripScale);
        screen::placeAt(w, a.barBottom);
    }
}

void ClassicScreenLayer::layOut() {
    standBoard();
    screen::cover(background_);
    placeWidgets();
    aimAtScoreLabel();
    placeTipPreview(arrangement.tipCentre);
}

void ClassicScreenLayer::onBtnPause(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    GlobalPlatform::showFullAd();
    Profile::playSoundEffect("plinkett_click2.mp3");
    if (!gamestate::acceptsTouches(gameState)) return;
    // The points of a burst still on their way belong to the game being left, not to the next.
    landFlyingScores();
    restoreSaved = false;
    restart();
}

void ClassicScreenLayer::landFlyingScores() {
    flyScores.removeAll([this](std::int32_t points) { addScore(points); });
}

void ClassicScreenLayer::onBtnMenu(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playSoundEffect("plinkett_click2.mp3");
    if (!gamestate::acceptsTouches(gameState)) return;
    saveMatrixData();
    goToMenu(0.6f);
}

void ClassicScreenLayer::onBtnUndo(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playSoundEffect("plinkett_click2.mp3");
    if (gamestate::acceptsTouches(gameState) && hasSession() && session().canUndo()) {
        if (params.resultMode == kModeClassic) DailyRecord::setClassicUndo(true);
        undoAction();
    }
}

void ClassicScreenLayer::onBtnRedo(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playSoundEffect("plinkett_click2.mp3");
    if (gamestate::acceptsTouches(gameState)) redoAction();
}

bool ClassicScreenLayer::keyShortcut(int code) {
    gf::Engine* e = gf::Engine::get();
    const bool ctrl = e && e->isKeyDown(gf::KeyCode::Ctrl);
    const bool shift = e && e->isKeyDown(gf::KeyCode::Shift);
    if (code == gf::KeyCode::F1) {
        HelpDialog::open(this, params.resultMode == 2 ? HelpDialog::kSurvival : HelpDialog::kClassic);
        return true;
    }
    if (ctrl && code == gf::KeyCode::letter('c')) {
        if (rules::Deal::valid(deal().number())) gf::Clipboard::setText(std::to_string(deal().number()));
        return true;
    }
    const char* button = nullptr;
    if (code == gf::KeyCode::EscapeKey) button = "btn_menu";
    else if (ctrl && code == gf::KeyCode::letter('z')) button = shift ? "btn_redo" : "btn_undo";
    else if (ctrl && code == gf::KeyCode::letter('y')) button = "btn_redo";
    else if (ctrl && code == gf::KeyCode::letter('n')) button = "btnpause";
    if (!button) return false;
    pressScreenButton(button);
    return true;
}

void ClassicScreenLayer::onBtnDeal(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playSoundEffect("plinkett_click2.mp3");
    const FinishedGame& last = Profile::lastGame;
    DealDialog::open(this, deal().number(), last.mode == params.resultMode ? last.deal : 0, [this](std::uint32_t number) {
        Profile::requestedDeal = number;
        if (!gamestate::acceptsTouches(gameState)) return;  // dealt as the next new board
        landFlyingScores();
        restoreSaved = false;
        restart();
    });
}
