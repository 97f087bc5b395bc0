// A check screen for a display and its input (GF_INPUT_PROBE=1): a night-blue canvas that marks
// every touch with a white square and prints each touch and key to standard output.
#pragma once

namespace gf {
class Scene;
}

namespace gf::desktop {

// The colour of the canvas and of the marks, for tests that look at a screenshot.
struct InputProbeColors {
    static constexpr unsigned char background[3] = {12, 18, 48};
    static constexpr unsigned char mark[3] = {255, 255, 255};
    static constexpr float markSize = 64;  // design units, centred on the touch
};

Scene* createInputProbeScene();

}  // namespace gf::desktop
