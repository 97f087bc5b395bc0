// The shared frame of the dialogs.
#include "game/dialogs/ModalDialog.h"

#include "engine/core/Engine.h"
#include "engine/core/Sprite.h"
#include "engine/ui/LayoutReader.h"
#include "game/base/DialogSupport.h"
#include "game/base/VisibleRect.h"
#include "game/dialogs/HelpDialog.h"

bool ModalDialog::buildFrame(gf::Sprite*& mask, const char* picture, int zOrder, bool visible) {
    if (frameBuilt_) return false;
    frameBuilt_ = true;
    mask = DialogSupport::addMask(this, picture, zOrder, visible);
    mask_ = mask;
    DialogSupport::addTouchBlocker(
        this, [this](gf::Touch& t) { return onTouchBegan(t); }, [this](gf::Touch& t) { onTouchMoved(t); },
        [this](gf::Touch& t) { onTouchEnded(t); });
    auto keys = gf::KeyListener::create();
    keys->onKeyPressed = [this](int code) { onKey(code); };
    keys->swallowKey = [this](int code) { return keepsKey(code); };
    addKeyListener(keys);
    keyFocus_.attach(this);
    return true;
}

bool ModalDialog::buildCentred(gf::Sprite*& mask, gf::ui::Widget*& root, const char* file) {
    buildFrame(mask, "layermask.png", 90);
    if (!loadLayoutOnce(mask, root, file)) return false;
    fitPanel(DialogSupport::find(root, "middle"));
    return true;
}

void ModalDialog::fitPanel(gf::Node* panel) {
    fittedPanel_ = panel;
    screen::fitCentred(panel);
}

void ModalDialog::layOut() {
    screen::cover(mask_);
    laidOut();
    if (fittedPanel_) screen::fitCentred(fittedPanel_);
}

bool ModalDialog::keepsKey(int code) const { return code != gf::KeyCode::Escape && code != gf::KeyCode::Backspace; }

void ModalDialog::setKeyButtons(std::vector<gf::ui::Widget*> buttons, const char* escapeButton) {
    keyFocus_.setButtons(std::move(buttons));
    escapeButton_ = escapeButton ? escapeButton : "";
}

void ModalDialog::setKeyButtons(gf::Node* root, std::initializer_list<const char*> names, const char* escapeButton) {
    keyFocus_.setButtons(root, names);
    escapeButton_ = escapeButton ? escapeButton : "";
}

void ModalDialog::onKey(int code) {
    gf::Ref<ModalDialog> keep(this);  // a button may close the dialog
    if (code == gf::KeyCode::EscapeKey) {
        if (!escapeButton_.empty()) keyFocus_.pressNamed(escapeButton_);
        return;
    }
    if (onDialogKey(code)) return;
    // F1 opens the help over whatever is open (but not a second one over itself).
    if (code == gf::KeyCode::F1) {
        gf::Engine* e = gf::Engine::get();
        if (!dynamic_cast<HelpDialog*>(this) && e && e->getRunningScene())
            HelpDialog::open(e->getRunningScene(), HelpDialog::kRules, 9000);
        return;
    }
    keyFocus_.handleKey(code, true);
}

bool ModalDialog::loadLayoutOnce(gf::Sprite* mask, gf::ui::Widget*& root, const char* file, int zOrder) {
    if (mask) mask->setVisible(true);
    if (root) return false;
    root = gf::ui::LayoutReader::widgetFromFile(file);
    if (!root) return false;
    root->setPosition(0, 0);
    addChild(root, zOrder);
    return true;
}
