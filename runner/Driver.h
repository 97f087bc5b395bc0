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
// The rectangle of that widget (its touch area) in design units; false when there is none.
bool findPressRect(Engine& engine, const std::string& name, Rect& out);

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
// When the window's loop may close the sound device. A closed device runs no audio thread, but
// opening it again takes a round trip to the sound server on the main thread; so it is closed only
// once nothing has been heard for kSilenceBeforeClose and the screen will stand still a while, which
// keeps it open through a game played tap by tap and closes it on a screen left alone.
class SoundRest {
public:
    static constexpr double kSilenceBeforeClose = 1.0;
    static constexpr int kStepsToClose = 6;

    struct Decision {
        bool close = false;
        int quietSteps = 0;  // the steps the loop may sleep through, shortened to wake for the close
    };
    // `now` on the loop's clock; `soundingFor` the seconds until nothing is heard (0: silent now);
    // `quietSteps` the steps the engine promises to be quiet.
    Decision settle(double now, double soundingFor, int quietSteps) {
        if (soundingFor > 0 || !started_) heardUntil_ = now + soundingFor;
        started_ = true;
        Decision d{false, quietSteps};
        if (quietSteps < kStepsToClose) return d;
        const double wait = heardUntil_ + kSilenceBeforeClose - now;
        if (wait <= 0) {
            d.close = true;
            return d;
        }
        const int steps = static_cast<int>(std::ceil(wait / kFramePeriod));
        if (steps < quietSteps) d.quietSteps = std::max(kStepsToClose, steps);
        return d;
    }

private:
    double heardUntil_ = 0;
    bool started_ = false;
};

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
