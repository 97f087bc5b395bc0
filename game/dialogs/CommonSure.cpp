// The yes/no prompt.
#include "game/dialogs/CommonSure.h"

#include "engine/actions/Action.h"
#include "engine/core/Sprite.h"
#include "engine/ui/LayoutReader.h"
#include "game/dialogs/DialogSupport.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

void CommonSure::InitMenu(int) {
    if (menuBuilt_) return;
    menuBuilt_ = true;
    gf::Size vs = DialogSupport::visibleSize();
    promptMask = DialogSupport::addMask(this, "layermask.png", 10, true);
    DialogSupport::addTouchBlocker(
        this, [this](gf::Touch& t) { return onTouchBegan(t); }, [this](gf::Touch& t) { onTouchMoved(t); },
        [this](gf::Touch& t) { onTouchEnded(t); });

    promptRoot = gf::ui::LayoutReader::widgetFromFile("rate.ExportJson");
    if (!promptRoot) return;
    promptRoot->setScale(0.8f);
    promptRoot->runAction(gf::Sequence::create(
        {gf::EaseSineOut::create(gf::ScaleTo::create(0.2, 1.0f)), gf::ScaleTo::create(0.15, 0.98f)}));
    promptRoot->setPosition(vs.width * 0.5f, vs.height * 0.5f);
    addChild(promptRoot, 20);

    DialogSupport::attach(promptRoot, "btnyes", [this](Widget* s, TouchEventType t) { onSure(s, t); });
    DialogSupport::attach(promptRoot, "btnno", [this](Widget* s, TouchEventType t) { onNo(s, t); });
    DialogSupport::setText(DialogSupport::find(promptRoot, "text"), "Congratulations! Enjoy glimmerFold?");
}

void CommonSure::onSure(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    gf::Ref<CommonSure> keep(this);  // the callback may replace the scene this prompt is in
    DialogSupport::playClick();
    if (Callback callback = sureCallback) callback(sender, TouchEventType::Ended);
    removeFromParent();
}

void CommonSure::onNo(Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    gf::Ref<CommonSure> keep(this);
    DialogSupport::playClick();
    if (Callback callback = cancelCallback) callback(sender, TouchEventType::Ended);
    removeFromParent();
}
