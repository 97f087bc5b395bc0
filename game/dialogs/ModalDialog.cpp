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
    return true;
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
