// Actions: timed changes of a node, run by the ActionManager once per frame.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/actions/Easing.h"
#include "engine/core/Object.h"
#include "engine/core/Types.h"

namespace gf {

class Node;

class Action : public Object {
public:
    // Called once when the action starts on its target.
    virtual void startWithTarget(Node* target) { target_ = target; }
    // Called once when the action ends or is stopped.
    virtual void stop() { target_ = nullptr; }
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    // The length in seconds; negative for an action that never ends by itself.
    virtual double duration() const = 0;
    // Brings the action to the state `local` seconds after its start; used by sequences and
    // repeats so that time left over from one part is handed to the next.
    virtual void advanceTo(double local) = 0;
    // How many seconds may pass before this action next changes its target or calls anything:
    // 0 for an action that works on every frame. The window's loop sleeps through such time.
    virtual double quietFor() const { return 0; }

    Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Node* target_ = nullptr;
    int tag_ = -1;
};

// An action over a fixed time; `update(t)` receives the progress from 0 to 1.
class ActionInterval : public Action {
public:
    explicit ActionInterval(double duration) : duration_(duration > 0 ? duration : 0) {}
    void startWithTarget(Node* target) override;
    void step(float dt) override { advanceTo(elapsed_ + dt); }
    void advanceTo(double local) override;
    bool isDone() const override { return elapsed_ >= duration_; }
    double duration() const override { return duration_; }
    double elapsed() const { return elapsed_; }
    virtual void update(float t) = 0;

protected:
    double duration_;
    double elapsed_ = 0;
};

// An action that happens at once (a callback, showing, hiding, ...).
class ActionInstant : public ActionInterval {
public:
    ActionInstant() : ActionInterval(0) {}
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(double seconds);
    explicit DelayTime(double seconds) : ActionInterval(seconds) {}
    void update(float) override {}
    double quietFor() const override { return duration_ - elapsed_; }
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> f);
    explicit CallFunc(std::function<void()> f) : callback_(std::move(f)) {}
    void startWithTarget(Node* target) override {
        ActionInstant::startWithTarget(target);
        called_ = false;
    }
    void update(float t) override;

private:
    std::function<void()> callback_;
    bool called_ = false;
};

class Sequence : public ActionInterval {
public:
    // Null entries are skipped.
    static Sequence* create(std::initializer_list<Action*> actions);
    static Sequence* create(const std::vector<Action*>& actions);
    explicit Sequence(const std::vector<Action*>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void advanceTo(double local) override;
    bool isDone() const override;
    void update(float) override {}
    double quietFor() const override;

private:
    std::vector<Ref<Action>> actions_;
    std::vector<double> starts_;
    std::size_t current_ = 0;
    bool currentStarted_ = false;
    bool stopped_ = false;
};

// Runs its actions together; done when the longest is.
class Spawn : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<Action*> actions);
    explicit Spawn(const std::vector<Action*>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void advanceTo(double local) override;
    void update(float) override {}
    double quietFor() const override;

private:
    std::vector<Ref<Action>> actions_;
    std::vector<bool> finished_;
};

// Runs an action `times` times in a row.
class Repeat : public ActionInterval {
public:
    static Repeat* create(Action* inner, int times);
    Repeat(Action* inner, int times);
    void startWithTarget(Node* target) override;
    void stop() override;
    void advanceTo(double local) override;
    void update(float) override {}
    double quietFor() const override { return innerRunning_ ? inner_->quietFor() : 0; }

private:
    Ref<Action> inner_;
    int times_;
    int done_ = 0;
    bool innerRunning_ = false;
};

class RepeatForever : public Action {
public:
    static RepeatForever* create(Action* inner);
    explicit RepeatForever(Action* inner) : inner_(inner) {}
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override { advanceTo(elapsed_ + dt); }
    void advanceTo(double local) override;
    bool isDone() const override { return false; }
    double duration() const override { return -1; }
    double quietFor() const override { return inner_->duration() > 0 ? inner_->quietFor() : 0; }

private:
    Ref<Action> inner_;
    double elapsed_ = 0;
    double cycleStart_ = 0;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(double duration, Vec2 delta);
    MoveBy(double duration, Vec2 delta) : ActionInterval(duration), delta_(delta) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 delta_, start_, previous_;
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(double duration, Vec2 position);
    MoveTo(double duration, Vec2 position) : MoveBy(duration, {}), end_(position) {}
    void startWithTarget(Node* target) override;

private:
    Vec2 end_;
};

// Jumps to a position in `jumps` arcs of the given height.
class JumpTo : public ActionInterval {
public:
    static JumpTo* create(double duration, Vec2 position, float height, int jumps);
    JumpTo(double duration, Vec2 position, float height, int jumps)
        : ActionInterval(duration), end_(position), height_(height), jumps_(jumps) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Vec2 end_, start_, delta_, previous_;
    float height_;
    int jumps_;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(double duration, float scale) { return create(duration, scale, scale); }
    static ScaleTo* create(double duration, float sx, float sy);
    ScaleTo(double duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float startX_ = 1, startY_ = 1, endX_, endY_;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(double duration, float degrees);
    RotateBy(double duration, float degrees) : ActionInterval(duration), delta_(degrees) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float start_ = 0, delta_;
};

// Toggles visibility `times` times over the duration; restores the visibility it found when it stops.
class Blink : public ActionInterval {
public:
    static Blink* create(double duration, int times);
    Blink(double duration, int times) : ActionInterval(duration), times_(times > 0 ? times : 1) {}
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    int times_;
    bool originalVisible_ = true;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(double duration, std::uint8_t opacity);
    FadeTo(double duration, std::uint8_t opacity) : ActionInterval(duration), end_(opacity) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    std::uint8_t start_ = 255, end_;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(double duration);
    explicit FadeIn(double duration) : FadeTo(duration, 255) {}
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(double duration);
    explicit FadeOut(double duration) : FadeTo(duration, 0) {}
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(double duration, Color3B color);
    TintTo(double duration, Color3B color) : ActionInterval(duration), end_(color) {}
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Color3B start_, end_;
};

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float t) override;
};

// Removes its target from the parent (with cleanup) when it runs.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create();
    void update(float t) override;
};

// Wraps an interval action and reshapes its progress by an easing.
class ActionEase : public ActionInterval {
public:
    ActionEase(ActionInterval* inner, Easing easing);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    float ease(float t) const { return eased(easing_, t); }

private:
    Ref<ActionInterval> inner_;
    Easing easing_;
};

class EaseSineIn : public ActionEase {
public:
    static EaseSineIn* create(ActionInterval* inner);
    explicit EaseSineIn(ActionInterval* inner) : ActionEase(inner, Easing::SineIn) {}
};

class EaseSineOut : public ActionEase {
public:
    static EaseSineOut* create(ActionInterval* inner);
    explicit EaseSineOut(ActionInterval* inner) : ActionEase(inner, Easing::SineOut) {}
};

class EaseSineInOut : public ActionEase {
public:
    static EaseSineInOut* create(ActionInterval* inner);
    explicit EaseSineInOut(ActionInterval* inner) : ActionEase(inner, Easing::SineInOut) {}
};

}  // namespace gf
