// The yes/no prompt.
#include "game/dialogs/ConfirmDialog.h"

#include "engine/actions/Action.h"
#include "engine/core/Sprite.h"
#include "game/base/DialogSupport.h"
#include "game/base/VisibleRect.h"
#include "game/state/Profile.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

void ConfirmDialog::InitMenu(int) {
    if (!buildFrame(promptMask, "layermask.png", 10, true)) return;
    if (!loadLayoutOnce(promptMask, promptRoot, "rate.ExportJson", 20)) return;
    gf::Size vs = VisibleRect::visibleSize();
    promptRoot->setScale(0.8f);
    promptRoot->runAction(gf::Sequence::create(
        {gf::EaseSineOut::create(gf::ScaleTo::create(0.2, 1.0f)), gf::ScaleTo::create(0.15, 0.98f)}));
    promptRoot->setPosition(vs.width * 0.5f, vs.height * 0.5f);

    DialogSupport::attach(promptRoot, "btnyes", [this](Widget* s, TouchEventType t) { onSure(s, t); });
    DialogSupport::attach(promptRoot, "btnno", [this](Widget* s, TouchEventType t) { onNo(s, t); });
    setKeyButtons(promptRoot, {"btnyes", "btnno"}, "btnno");
    DialogSupport::setText(DialogSupport::find(promptRoot, "text"), "Congratulations! Enjoy glimmerFold?");
}

void ConfirmDialog::onSure(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    gf::Ref<ConfirmDialog> keep(this);  // the callback may replace the scene this prompt is in
    Profile::playClickSound();
    if (Callback callback = sureCallback) callback(sender, TouchEventType::Ended);
    removeFromParent();
}

void ConfirmDialog::onNo(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    gf::Ref<ConfirmDialog> keep(this);
    Profile::playClickSound();
    if (Callback callback = cancelCallback) callback(sender, TouchEventType::Ended);
    removeFromParent();
}

void ConfirmDialog::laidOut() { screen::placeAt(promptRoot, VisibleRect::center()); }
