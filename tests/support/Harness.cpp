// Headless harness.
#include "tests/support/Harness.h"

#include <cmath>

#include "engine/core/Services.h"

namespace gf::test {

Harness::Harness(Size frame) {
    engine.getView().setFrameSize(frame);
    bool tall = frame.height / frame.width > 1.8f;
    engine.getView().setDesignResolutionSize({640, 1136}, tall ? ResolutionPolicy::FixedWidth : ResolutionPolicy::FixedHeight);
    engine.setAudio(&audio);
    engine.setSettingsStore(&store);
    Random::seed(1);
}

Harness::~Harness() { Clock::clearFixedDate(); }

void Harness::frames(int n) {
    for (int i = 0; i < n; ++i) engine.step(kFrame);
}

void Harness::seconds(double s) {
    int n = static_cast<int>(std::ceil(s * 60.0 - 1e-6));
    frames(n);
}

void Harness::tap(Vec2 design, int id) {
    engine.queueTouchBegan(id, design);
    engine.queueTouchEnded(id, design);
}

void Harness::key(int keyCode) {
    engine.queueKeyPressed(keyCode);
    engine.queueKeyReleased(keyCode);
}

}  // namespace gf::test
