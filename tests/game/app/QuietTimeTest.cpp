// Quiet time: the steps the engine says change nothing (Engine::quietFor) really draw nothing
// and play nothing, on the real screens; and an idle board is quiet for most of its frames, so
// the window's loop can sleep through them.
#include <gtest/gtest.h>

#include "runner/Driver.h"
#include "game/modes/ClassicModeLayer.h"
#include "tests/game/modes/ModeFixture.h"

namespace gf::test {
namespace {

class QuietTimeTest : public ModeTest {
protected:
    void SetUp() override {
        ModeTest::SetUp();
        h.engine.setRenderer(&h.renderer);  // frames are drawn (and counted) when something changed
    }
    void TearDown() override { h.engine.setRenderer(nullptr); }
    // Steps `seconds` of game time frame by frame. Every step inside a quiet stretch the engine
    // promised must draw nothing and start no sound. Returns the share of steps promised quiet.
    double stepCheckingQuietSteps(double seconds) {
        const int frames = static_cast<int>(seconds * 60);
        int quietUntil = 0, promised = 0;
        for (int i = 1; i <= frames; ++i) {
            const long quadsBefore = h.renderer.quads;
            const std::size_t soundsBefore = h.audio.effects.size();
            h.frames(1);
            if (i <= quietUntil) {
                ++promised;
                EXPECT_EQ(h.renderer.quads, quadsBefore) << "frame " << i << " was promised quiet but drew";
                EXPECT_EQ(h.audio.effects.size(), soundsBefore) << "frame " << i << " was promised quiet but played";
                if (h.renderer.quads != quadsBefore) return -1;
            }
            quietUntil = std::max(quietUntil, i + desktop::FramePacer::quietSteps(h.engine.quietFor()));
        }
        return static_cast<double>(promised) / frames;
    }
};

TEST_F(QuietTimeTest, QuietStepsChangeNothingAndAnIdleScreenIsMostlyQuiet) {
    showMenu();
    h.seconds(1);
    EXPECT_GT(stepCheckingQuietSteps(20), 0.9) << "the menu at rest";

    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(settleBoard(layer));
    // Before the hint: the tiles' glints come and go, the rest is still.
    EXPECT_GT(stepCheckingQuietSteps(4.5), 0.8) << "an idle board";
    // The hint's start, its pulse, a burst with its flying numbers and sounds, the board
    // settling, and the quiet afterwards: the promise holds through all of it.
    EXPECT_GE(stepCheckingQuietSteps(2), 0);
    const rules::Group hint = layer->position().largestGroup();
    ASSERT_GE(hint.size(), 2);
    const rules::Board board = layer->position();
    const int first = hint.cells[0];
    tapCell(layer, board.rowOf(first), board.colOf(first));
    EXPECT_GE(stepCheckingQuietSteps(8), 0);
}

}  // namespace
}  // namespace gf::test
