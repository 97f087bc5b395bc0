// A yes/no prompt that calls back whoever opened it (the level mode's rating prompt).
#pragma once

#include <functional>

#include "engine/ui/Widget.h"
#include "game/dialogs/ModalDialog.h"

namespace gf {
class Sprite;
}

class ConfirmDialog : public ModalDialog {
public:
    // Called with the pressed button and the touch-ended type. A callback may run after the
    // scene that opened the prompt has been replaced, so it must not reach into its opener:
    // pass a static handler or a lambda that captures no pointer to the opener.
    using Callback = std::function<void(gf::ui::Widget* sender, gf::ui::TouchEventType type)>;

    static ConfirmDialog* create() { return gf::createNode<ConfirmDialog>(); }
    ConfirmDialog() = default;
    ~ConfirmDialog() override = default;

    // Builds the prompt: mask, touch blocker, "rate.ExportJson" with its pop-in, the two buttons
    // and the question. The number has no effect.
    void InitMenu(int);
    // Store the callbacks of "btnyes" and "btnno", replacing earlier ones.
    void RegisterSureCallBack(Callback callback) { sureCallback = std::move(callback); }
    void RegisterCancelCallBack(Callback callback) { cancelCallback = std::move(callback); }

    void onSure(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    void onNo(gf::ui::Widget* sender, gf::ui::TouchEventType type);

    gf::ui::Widget* promptRoot = nullptr;  // non-owning: the tree of "rate.ExportJson"
    gf::Sprite* promptMask = nullptr;      // non-owning: the dimming sprite
    Callback sureCallback, cancelCallback;

protected:
    // The prompt stays in the middle of a new canvas.
    void laidOut() override;
};
