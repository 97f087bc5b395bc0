// One driver for every runner of the game. The window, the headless script, the bot, the monkey,
// the benchmarks, the tests and the web page all step the engine through it, a frame of 1/60 s of
// game time at a time, and hand it their taps, presses and keys the same way. It needs nothing
// but the engine (library gf_driver): no window, no SDL, no game.
#pragma once

#include <algorithm>
#include <cmath>

#include <functional>
#include <string>

#include "engine/core/Types.h"

namespace gf {
class Engine;
}

namespace gf::desktop {

// One frame of game time, and the same in seconds of the wall clock.
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr double kFramePeriod = 1.0 / 60.0;

// The whole frames that make up at least `seconds` of game time.
long framesFor(double seconds);

// The point a `press NAME` taps: the centre of the topmost visible widget of that name in the
// running scene; false when there is none.
bool findPressPoint(Engine& engine, const std::string& name, Vec2& out);

class Driver {
public:
    explicit Driver(Engine& engine) : engine_(engine) {}
    Engine& engine() const { return engine_; }
    // Runs after every frame the driver steps (checks, recording).
    void setAfterFrame(std::function<void()> afterFrame) { afterFrame_ = std::move(afterFrame); }

    // Steps `frames` frames, fewer when the game ends on the way.
    void step(long frames = 1);
    // Steps whole frames until at least `seconds` of game time have passed.
    void seconds(double seconds) { step(framesFor(seconds)); }
    // Steps until `done()` holds, looking before each frame, for at most the frames of
    // `maxSeconds` and one more; whether it held.
    template <class F>
    bool until(F&& done, double maxSeconds) {
        const long frames = static_cast<long>(maxSeconds * 60) + 1;
        for (long frame = 0; frame < frames; ++frame) {
            if (done()) return true;
            step();
        }
        return done();
    }

    // Queued for the next frame, which is not stepped: a touch that begins and ends at `point`
    // (design coordinates), a key pressed and released.
    void queueTap(Vec2 point, int touch = 0);
    void queueKey(int keyCode);
    // Queued and stepped: the frame that delivers them has run.
    void tap(Vec2 point) {
        queueTap(point);
        step();
    }
    void key(int keyCode) {
        queueKey(keyCode);
        step();
    }
    // Taps the topmost visible widget of that name (see findPressPoint) and steps; false, and
    // nothing stepped, when there is none.
    bool press(const std::string& name);

private:
    Engine& engine_;
    std::function<void()> afterFrame_;
};

// The pacing of a loop on the wall clock (the window, the browser page): which steps of game time
// are due by a moment. Behind the clock, a round catches up at most kMaxCatchUp steps; further
// behind, the loop drops the rest and goes on from the moment.
class FramePacer {
public:
    static constexpr int kMaxCatchUp = 4;

    // The first step is due at `now` (seconds on any steady clock).
    void start(double now) {
        next_ = now;
        round_ = 0;
    }
    double nextDue() const { return next_; }
    // Whether another step is due at `now` in this round.
    bool due(double now) const { return now >= next_ && round_ < kMaxCatchUp; }
    // A step was taken.
    void stepped() {
        next_ += kFramePeriod;
        ++round_;
    }
    // The round of steps at `now` is over.
    void endRound(double now) {
        if (next_ <= now) next_ = now + kFramePeriod;
        round_ = 0;
    }
    // How many of the next steps change nothing when the engine is quiet for `seconds` (see
    // Engine::quietFor): a loop may sleep through them and take them at once when it wakes, so
    // that the step that changes something comes on time.
    static int quietSteps(double seconds) {
        if (seconds <= 0) return 0;
        // A step adds a float's 1/60 s to counters kept in floats: a quiet time that ends a hair
        // past a whole number of steps may really end on that step.
        const double steps = std::ceil(std::min(seconds, kMaxQuietSeconds) / kFramePeriod - 0.01) - 1;
        return steps > 0 ? static_cast<int>(steps) : 0;
    }
    // Quiet steps are taken without the catch-up limit: whether a step is due at `now`.
    bool quietDue(double now) const { return now >= next_; }
    void steppedQuietly() { next_ += kFramePeriod; }

    // A loop wakes at least this often, quiet or not.
    static constexpr double kMaxQuietSeconds = 10.0;

private:
    double next_ = 0;
    int round_ = 0;
};

}  // namespace gf::desktop
