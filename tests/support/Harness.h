// The headless harness: an engine with the null renderer, recording audio and an in-memory
// store, stepped by hand at 1/60 s through the runners' driver.
#pragma once

#include "runner/Driver.h"
#include "engine/audio/RecordingAudio.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/store/MemoryStore.h"

namespace gf::test {

class Harness {
public:
    // `frame` is the window's size in pixels; the design canvas is 640 × 1136 with the policy
    // the game would choose for that shape, unless the game's launch sets its own.
    explicit Harness(Size frame = {640, 1136});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    void frames(int n) { driver.step(n); }
    // Steps whole frames until at least `s` seconds have passed.
    void seconds(double s) { driver.seconds(s); }
    // Steps until `done()` holds or `maxSeconds` pass; returns whether it held.
    template <class F>
    bool until(F done, double maxSeconds = 30) {
        return driver.until(done, maxSeconds);
    }

    // A touch that begins and ends at a design point, delivered in the next frame.
    void tap(Vec2 design, int id = 0) { driver.queueTap(design, id); }
    void touchDown(Vec2 design, int id = 0) { engine.queueTouchBegan(id, design); }
    void touchMove(Vec2 design, int id = 0) { engine.queueTouchMoved(id, design); }
    void touchUp(Vec2 design, int id = 0) { engine.queueTouchEnded(id, design); }
    // Presses and releases a key in the next frame.
    void key(int keyCode) { driver.queueKey(keyCode); }
    void background() { engine.enterBackground(); }
    void foreground() { engine.enterForeground(); }

    Scene* scene() const { return engine.getRunningScene(); }

    Engine engine;
    RecordingAudio audio;
    MemoryStore store;
    NullRenderer renderer;
    desktop::Driver driver{engine};
};

}  // namespace gf::test
