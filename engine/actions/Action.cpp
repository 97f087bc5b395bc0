// The interval and instant actions and the easing wrappers.
#include "engine/actions/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"

namespace gf {

namespace {
template <class T, class... Args>
T* autoreleased(Args&&... args) {
    T* a = new T(std::forward<Args>(args)...);
    a->autorelease();
    return a;
}
std::vector<Action*> nonNull(std::initializer_list<Action*> list) {
    std::vector<Action*> out;
    for (Action* a : list)
        if (a) out.push_back(a);
    return out;
}
float lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

// --- ActionInterval ---

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

void ActionInterval::advanceTo(double local) {
    elapsed_ = local;
    float t = duration_ > 0 ? static_cast<float>(std::min(1.0, std::max(0.0, local / duration_))) : 1.0f;
    update(t);
}

DelayTime* DelayTime::create(double seconds) { return autoreleased<DelayTime>(seconds); }

CallFunc* CallFunc::create(std::function<void()> f) { return autoreleased<CallFunc>(std::move(f)); }

void CallFunc::update(float) {
    if (called_) return;
    called_ = true;
    if (callback_) {
        auto f = callback_;  // the callback may destroy this action
        f();
    }
}

// --- Sequence ---

Sequence* Sequence::create(std::initializer_list<Action*> actions) { return autoreleased<Sequence>(nonNull(actions)); }
Sequence* Sequence::create(const std::vector<Action*>& actions) {
    std::vector<Action*> list;
    for (Action* a : actions)
        if (a) list.push_back(a);
    return autoreleased<Sequence>(list);
}

static double totalDuration(const std::vector<Action*>& actions) {
    double total = 0;
    for (Action* a : actions) total += std::max(0.0, a->duration());
    return total;
}

Sequence::Sequence(const std::vector<Action*>& actions) : ActionInterval(totalDuration(actions)) {
    double t = 0;
    for (Action* a : actions) {
        actions_.emplace_back(a);
        starts_.push_back(t);
        t += std::max(0.0, a->duration());
    }
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
    stopped_ = false;
}

void Sequence::stop() {
    if (!stopped_ && currentStarted_ && current_ < actions_.size()) {
        currentStarted_ = false;
        actions_[current_]->stop();
    }
    stopped_ = true;
    ActionInterval::stop();
}

bool Sequence::isDone() const { return current_ >= actions_.size(); }

double Sequence::quietFor() const {
    // A part not started yet starts (and may act) on the next step.
    return current_ < actions_.size() && currentStarted_ ? actions_[current_]->quietFor() : 0;
}

void Sequence::advanceTo(double local) {
    elapsed_ = local;
    Ref<Sequence> self(this);  // a callback may stop and drop this sequence
    while (current_ < actions_.size() && !stopped_) {
        Ref<Action> a = actions_[current_];
        double start = starts_[current_];
        if (!currentStarted_) {
            a->startWithTarget(target_);
            currentStarted_ = true;
        }
        double d = a->duration();
        if (d < 0) {  // never ends by itself
            a->advanceTo(local - start);
            return;
        }
        if (local + 1e-9 >= start + d) {
            a->advanceTo(d);
            if (stopped_) return;
            currentStarted_ = false;
            a->stop();
            ++current_;
            continue;
        }
        a->advanceTo(local - start);
        return;
    }
}

// --- Spawn ---

Spawn* Spawn::create(std::initializer_list<Action*> actions) { return autoreleased<Spawn>(nonNull(actions)); }

static double longest(const std::vector<Action*>& actions) {
    double d = 0;
    for (Action* a : actions) d = std::max(d, a->duration());
    return d;
}

Spawn::Spawn(const std::vector<Action*>& actions) : ActionInterval(longest(actions)) {
    for (Action* a : actions) actions_.emplace_back(a);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) {
            finished_[i] = true;
            actions_[i]->stop();
        }
    ActionInterval::stop();
}

double Spawn::quietFor() const {
    if (finished_.empty()) return 0;
    double quiet = 1e9;
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) quiet = std::min(quiet, actions_[i]->quietFor());
    return quiet;
}

void Spawn::advanceTo(double local) {
    elapsed_ = local;
    Ref<Spawn> self(this);
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (finished_.empty() || finished_[i]) continue;
        Ref<Action> a = actions_[i];
        double d = a->duration();
        a->advanceTo(std::min(local, d));
        if (finished_.empty()) return;  // stopped from inside
        if (local + 1e-9 >= d) {
            finished_[i] = true;
            a->stop();
        }
    }
}

// --- Repeat ---

Repeat* Repeat::create(Action* inner, int times) { return autoreleased<Repeat>(inner, times); }

Repeat::Repeat(Action* inner, int times)
    : ActionInterval(std::max(0.0, inner->duration()) * std::max(times, 0)), inner_(inner), times_(std::max(times, 0)) {}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    done_ = 0;
    innerRunning_ = false;
}

void Repeat::stop() {
    if (innerRunning_) {
        innerRunning_ = false;
        inner_->stop();
    }
    done_ = times_;
    ActionInterval::stop();
}

void Repeat::advanceTo(double local) {
    elapsed_ = local;
    Ref<Repeat> self(this);
    double d = std::max(0.0, inner_->duration());
    while (done_ < times_) {
        if (!innerRunning_) {
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
        double start = d * done_;
        if (local + 1e-9 >= start + d) {
            inner_->advanceTo(d);
            if (!innerRunning_) return;  // stopped from inside
            innerRunning_ = false;
            inner_->stop();
            ++done_;
            if (d == 0 && done_ < times_) continue;
            continue;
        }
        inner_->advanceTo(local - start);
        return;
    }
}

// --- RepeatForever ---

RepeatForever* RepeatForever::create(Action* inner) { return autoreleased<RepeatForever>(inner); }

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    cycleStart_ = 0;
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (target_) inner_->stop();
    Action::stop();
}

void RepeatForever::advanceTo(double local) {
    elapsed_ = local;
    Ref<RepeatForever> self(this);
    double d = inner_->duration();
    if (d <= 0) {  // an instant inner action runs once a frame
        inner_->advanceTo(0);
        if (!target_) return;
        inner_->stop();
        inner_->startWithTarget(target_);
        return;
    }
    while (local - cycleStart_ + 1e-9 >= d) {
        inner_->advanceTo(d);
        if (!target_) return;
        inner_->stop();
        cycleStart_ += d;
        inner_->startWithTarget(target_);
    }
    inner_->advanceTo(local - cycleStart_);
}

// --- moves, jumps, scale, rotation ---

MoveBy* MoveBy::create(double duration, Vec2 delta) { return autoreleased<MoveBy>(duration, delta); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (!target_) return;
    // Stackable: a change made to the position by someone else meanwhile is kept.
    Vec2 current = target_->getPosition();
    start_ += current - previous_;
    Vec2 next = start_ + delta_ * t;
    target_->setPosition(next);
    previous_ = next;
}

MoveTo* MoveTo::create(double duration, Vec2 position) { return autoreleased<MoveTo>(duration, position); }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    delta_ = end_ - target->getPosition();
}

JumpTo* JumpTo::create(double duration, Vec2 position, float height, int jumps) {
    return autoreleased<JumpTo>(duration, position, height, jumps);
}

void JumpTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
    delta_ = end_ - start_;
}

void JumpTo::update(float t) {
    if (!target_) return;
    float frac = std::fmod(t * static_cast<float>(jumps_), 1.0f);
    float y = height_ * 4 * frac * (1 - frac) + delta_.y * t;
    float x = delta_.x * t;
    Vec2 current = target_->getPosition();
    start_ += current - previous_;
    Vec2 next = t >= 1.0f ? start_ + delta_ : start_ + Vec2(x, y);
    target_->setPosition(next);
    previous_ = next;
}

ScaleTo* ScaleTo::create(double duration, float sx, float sy) { return autoreleased<ScaleTo>(duration, sx, sy); }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!target_) return;
    target_->setScaleX(lerp(startX_, endX_, t));
    target_->setScaleY(lerp(startY_, endY_, t));
}

RotateBy* RotateBy::create(double duration, float degrees) { return autoreleased<RotateBy>(duration, degrees); }

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

// --- blink, fades, tint ---

Blink* Blink::create(double duration, int times) { return autoreleased<Blink>(duration, times); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

void Blink::stop() {
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

void Blink::update(float t) {
    if (!target_ || t >= 1.0f) return;
    float slice = 1.0f / static_cast<float>(times_);
    float m = std::fmod(t, slice);
    target_->setVisible(m > slice / 2);
}

FadeTo* FadeTo::create(double duration, std::uint8_t opacity) { return autoreleased<FadeTo>(duration, opacity); }
FadeIn* FadeIn::create(double duration) { return autoreleased<FadeIn>(duration); }
FadeOut* FadeOut::create(double duration) { return autoreleased<FadeOut>(duration); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!target_) return;
    float v = lerp(static_cast<float>(start_), static_cast<float>(end_), t);
    target_->setOpacity(static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
}

TintTo* TintTo::create(double duration, Color3B color) { return autoreleased<TintTo>(duration, color); }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}

void TintTo::update(float t) {
    if (!target_) return;
    auto mix = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(lerp(a, b, t)), 0L, 255L));
    };
    target_->setColor({mix(start_.r, end_.r), mix(start_.g, end_.g), mix(start_.b, end_.b)});
}

Show* Show::create() { return autoreleased<Show>(); }
void Show::update(float) {
    if (target_) target_->setVisible(true);
}
Hide* Hide::create() { return autoreleased<Hide>(); }
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}
RemoveSelf* RemoveSelf::create() { return autoreleased<RemoveSelf>(); }
void RemoveSelf::update(float) {
    if (target_) target_->removeFromParentAndCleanup(true);
}

// --- easing ---

ActionEase::ActionEase(ActionInterval* inner, Easing easing)
    : ActionInterval(inner->duration()), inner_(inner), easing_(easing) {}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    if (target_) inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) { inner_->update(ease(t)); }

EaseSineIn* EaseSineIn::create(ActionInterval* inner) { return autoreleased<EaseSineIn>(inner); }
EaseSineOut* EaseSineOut::create(ActionInterval* inner) { return autoreleased<EaseSineOut>(inner); }
EaseSineInOut* EaseSineInOut::create(ActionInterval* inner) { return autoreleased<EaseSineInOut>(inner); }

}  // namespace gf
