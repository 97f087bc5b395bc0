// The shared frame of the dialogs.
#include "game/dialogs/ModalDialog.h"

#include "engine/core/Sprite.h"
#include "engine/ui/LayoutReader.h"
#include "game/base/DialogSupport.h"

bool ModalDialog::buildFrame(gf::Sprite*& mask, const char* picture, int zOrder, bool visible) {
    if (frameBuilt_) return false;
    frameBuilt_ = true;
    mask = DialogSupport::addMask(this, picture, zOrder, visible);
    DialogSupport::addTouchBlocker(
        this, [this](gf::Touch& t) { return onTouchBegan(t); }, [this](gf::Touch& t) { onTouchMoved(t); },
        [this](gf::Touch& t) { onTouchEnded(t); });
    auto keys = gf::KeyListener::create();
    keys->onKeyPressed = [this](int code) { onKey(code); };
    keys->swallowKey = [](int code) { return code != gf::KeyCode::Escape && code != gf::KeyCode::Backspace; };
    addKeyListener(keys);
    keyFocus_.attach(this);
    return true;
}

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
