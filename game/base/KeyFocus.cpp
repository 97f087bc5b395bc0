// The keyboard's focus over buttons, and the ring that shows it.
#include "game/base/KeyFocus.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Sprite.h"
#include "engine/input/Touch.h"

using gf::ui::Widget;

// The ring: a picture stretched around the focused button, kept on it every frame (buttons move
// with their panels), shown only while the keys are in use and the focus is on the buttons.
class KeyFocus::Ring : public gf::Node {
public:
    explicit Ring(KeyFocus* focus) : focus_(focus) {}
    void build() {
        picture_ = gf::Sprite::create("ui_focus_ring.png");
        if (picture_) {
            picture_->setAnchorPoint({0.5f, 0.5f});
            addChild(picture_);
        }
        setVisible(false);
        scheduleUpdate();
    }
    // Whether the ring is to be shown: a focused button while the keyboard is in use.
    bool wanted() const {
        Widget* w = focus_ ? focus_->focused() : nullptr;
        gf::Engine* e = gf::Engine::get();
        return w && focus_->active_ && e && e->isKeyboardActive() && focus_->onTop();
    }
    // The keyboard, the focus and the focused button's place change only with input or in a
    // frame that is busy anyway (a button that moves is moved by an action).
    double quietFor() const override { return wanted() == isVisible() ? gf::kQuietForever : 0; }
    void update(float) override {
        Widget* w = focus_ ? focus_->focused() : nullptr;
        const bool show = wanted();
        if (show != isVisible()) setVisible(show);
        if (!show || !picture_) return;
        // The button's corners in the ring's parent, with a margin all round.
        const gf::Size s = w->getContentSize();
        const gf::Vec2 a = getParent()->convertToNodeSpace(w->convertToWorldSpace({0, 0}));
        const gf::Vec2 b = getParent()->convertToNodeSpace(w->convertToWorldSpace({s.width, s.height}));
        const float margin = 10;
        const gf::Vec2 centre{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
        if (!(getPosition() == centre)) setPosition(centre);
        const gf::Size ps = picture_->getContentSize();
        if (ps.width > 0 && ps.height > 0) {
            const float sx = (std::abs(b.x - a.x) + 2 * margin) / ps.width;
            const float sy = (std::abs(b.y - a.y) + 2 * margin) / ps.height;
            if (picture_->getScaleX() != sx) picture_->setScaleX(sx);
            if (picture_->getScaleY() != sy) picture_->setScaleY(sy);
        }
    }
    void detach() { focus_ = nullptr; }

private:
    KeyFocus* focus_;
    gf::Sprite* picture_ = nullptr;
};

KeyFocus::~KeyFocus() {
    attached_.erase(std::remove(attached_.begin(), attached_.end(), this), attached_.end());
    if (!ring_) return;
    ring_->detach();
    ring_->release();
}

void KeyFocus::attach(gf::Node* owner, int zOrder) {
    if (!owner || ring_) return;
    auto* ring = new Ring(this);
    ring->build();
    ring->autorelease();
    owner->addChild(ring, zOrder);
    ring->retain();
    ring_ = ring;
    attached_.push_back(this);
}

bool KeyFocus::onTop() const {
    for (auto it = attached_.rbegin(); it != attached_.rend(); ++it)
        if ((*it)->ring_ && (*it)->ring_->isRunning()) return *it == this;
    return false;
}

bool KeyFocus::moveToward(float dx, float dy) {
    Widget* from = focused();
    if (!from) return false;
    auto centre = [](Widget* w) {
        const gf::Size s = w->getContentSize();
        return w->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
    };
    const gf::Vec2 here = centre(from);
    int best = -1;
    float bestCost = 0;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        Widget* w = pressable(buttons_[i]);
        if (!w || w == from) continue;
        const gf::Vec2 d = centre(w) - here;
        const float along = d.x * dx + d.y * dy, across = std::fabs(d.x * dy - d.y * dx);
        // Only buttons that way (within 60 degrees of it), the nearest along it, the straightest first.
        if (along <= 1.0f || across > along * 1.8f) continue;
        const float cost = along + 2.0f * across;
        if (best < 0 || cost < bestCost) {
            best = static_cast<int>(i);
            bestCost = cost;
        }
    }
    if (best < 0) return false;
    index_ = best;
    return true;
}

void KeyFocus::setButtons(std::vector<Widget*> buttons, int first) {
    buttons_ = std::move(buttons);
    index_ = std::clamp(first, 0, std::max(0, static_cast<int>(buttons_.size()) - 1));
    if (!buttons_.empty() && !pressable(buttons_[static_cast<std::size_t>(index_)])) move(1);
}

void KeyFocus::setButtons(gf::Node* root, std::initializer_list<const char*> names) {
    std::vector<Widget*> found;
    for (const char* name : names)
        if (Widget* w = Widget::seekByName(root, name)) found.push_back(w);
    setButtons(std::move(found));
}

Widget* KeyFocus::pressable(Widget* button) {
    if (!button || !button->isEnabled() || !button->isShownOnScreen()) return nullptr;
    return button;
}

void KeyFocus::pressButton(Widget* button) {
    if (!button) return;
    gf::Ref<Widget> keep(button);  // the press may close the dialog that holds it
    button->fireTouchEvent(gf::ui::TouchEventType::Began);
    button->fireTouchEvent(gf::ui::TouchEventType::Ended);
}

Widget* KeyFocus::focused() const {
    if (buttons_.empty()) return nullptr;
    return pressable(buttons_[static_cast<std::size_t>(index_)]);
}

Widget* KeyFocus::shownFocus() const {
    gf::Engine* e = gf::Engine::get();
    return active_ && e && e->isKeyboardActive() && onTop() ? focused() : nullptr;
}

void KeyFocus::move(int step) {
    const int n = static_cast<int>(buttons_.size());
    for (int i = 1; i <= n; ++i) {
        const int k = ((index_ + step * i) % n + n) % n;
        if (pressable(buttons_[static_cast<std::size_t>(k)])) {
            index_ = k;
            return;
        }
    }
}

bool KeyFocus::press() {
    Widget* w = focused();
    if (!w) return false;
    pressButton(w);
    return true;
}

bool KeyFocus::pressNamed(const std::string& name) {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->getName() != name || !pressable(buttons_[i])) continue;
        pressButton(buttons_[i]);
        return true;
    }
    return false;
}

bool KeyFocus::handleKey(int code, bool arrows) {
    gf::Engine* e = gf::Engine::get();
    const bool shift = e && e->isKeyDown(gf::KeyCode::Shift);
    using namespace gf::KeyCode;
    // The first key after a touch (or after the board's cursor) only shows where the focus is.
    const bool seen = ring_ && ring_->isVisible() && active_;
    if (code == Tab || (arrows && (code == Left || code == Right || code == Up || code == Down))) {
        if (seen && code == Tab) move(shift ? -1 : 1);
        // An arrow goes to the nearest button that way; with none that way, on along the order.
        if (seen && code != Tab) {
            const float dx = code == Left ? -1.0f : code == Right ? 1.0f : 0.0f;
            const float dy = code == Down ? -1.0f : code == Up ? 1.0f : 0.0f;
            if (!moveToward(dx, dy)) move(code == Left || code == Up ? -1 : 1);
        }
        active_ = true;
        return true;
    }
    if (code == Enter || code == Space) return seen && press();
    return false;
}
