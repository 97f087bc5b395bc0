// Headless harness.
#include "tests/support/Harness.h"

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

}  // namespace gf::test
