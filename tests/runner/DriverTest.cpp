// The runners' driver: frames stepped and what arrives in them, waiting for a condition, and the
// pacing of a loop on the wall clock.
#include <gtest/gtest.h>

#include "runner/Driver.h"
#include "engine/core/Engine.h"
#include "engine/core/Layer.h"
#include "engine/input/Touch.h"
#include "tests/support/Harness.h"

using namespace gf;
using namespace gf::desktop;

namespace {

TEST(Driver, StepsWholeFramesAndStopsWhenTheGameEnds) {
    test::Harness h;
    h.engine.runWithScene(Scene::create());
    Driver driver(h.engine);
    int afterFrames = 0;
    driver.setAfterFrame([&afterFrames] { ++afterFrames; });
    driver.seconds(0.5);
    EXPECT_EQ(h.engine.getFrameCount(), 30u);
    driver.seconds(1.5 / 60);  // a part of a frame is stepped whole
    EXPECT_EQ(h.engine.getFrameCount(), 32u);
    EXPECT_EQ(afterFrames, 32);

    // It looks before each frame, and gives up after the frames of its time and one more.
    const std::uint64_t before = h.engine.getFrameCount();
    EXPECT_TRUE(driver.until([&] { return h.engine.getFrameCount() == before + 3; }, 1));
    EXPECT_EQ(h.engine.getFrameCount(), before + 3);
    EXPECT_FALSE(driver.until([] { return false; }, 0.5));
    EXPECT_EQ(h.engine.getFrameCount(), before + 3 + 31);

    h.engine.end();
    driver.step(10);  // the first tears the game down, the rest do not run
    EXPECT_TRUE(h.engine.isEnded());
    EXPECT_EQ(afterFrames, 32 + 3 + 31 + 1);
}

TEST(Driver, ATapArrivesInTheFrameItStepsAndAQueuedOneInTheNext) {
    test::Harness h;
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    std::vector<std::pair<std::uint64_t, Vec2>> began;
    auto listener = TouchListener::create();
    listener->onTouchBegan = [&](Touch& touch) {
        began.push_back({h.engine.getFrameCount(), touch.getLocation()});
        return true;
    };
    layer->addTouchListener(listener);
    scene->addChild(layer);
    h.engine.runWithScene(scene);
    Driver driver(h.engine);
    driver.step();

    driver.queueTap({10, 20});
    EXPECT_TRUE(began.empty()) << "queued, not stepped";
    driver.step();
    driver.tap({30, 40});
    ASSERT_EQ(began.size(), 2u);
    EXPECT_EQ(began[0].first, 2u);
    EXPECT_EQ(began[0].second, Vec2(10, 20));
    EXPECT_EQ(began[1].first, 3u);
    EXPECT_EQ(began[1].second, Vec2(30, 40));

    // No widget of that name: nothing pressed and no frame stepped.
    EXPECT_FALSE(driver.press("btnnone"));
    EXPECT_EQ(h.engine.getFrameCount(), 3u);
}

TEST(FramePacer, StepsAsTheClockGoesCatchesUpAFewAndDropsTheRest) {
    FramePacer pacer;
    pacer.start(10.0);
    EXPECT_TRUE(pacer.due(10.0));
    pacer.stepped();
    EXPECT_FALSE(pacer.due(10.0)) << "the next step is a frame later";
    pacer.endRound(10.0);
    EXPECT_DOUBLE_EQ(pacer.nextDue(), 10.0 + kFramePeriod);

    // A second's stall: one round catches up four frames, then the missed time is dropped.
    const double late = 11.0;
    int steps = 0;
    while (pacer.due(late)) {
        pacer.stepped();
        ++steps;
    }
    EXPECT_EQ(steps, FramePacer::kMaxCatchUp);
    pacer.endRound(late);
    EXPECT_DOUBLE_EQ(pacer.nextDue(), late + kFramePeriod);
    EXPECT_FALSE(pacer.due(late));

    // Slightly behind: the round catches up and keeps the beat.
    pacer.start(20.0);
    const double behind = 20.0 + 2.5 * kFramePeriod;
    steps = 0;
    while (pacer.due(behind)) {
        pacer.stepped();
        ++steps;
    }
    pacer.endRound(behind);
    EXPECT_EQ(steps, 3);
    EXPECT_DOUBLE_EQ(pacer.nextDue(), 20.0 + 3 * kFramePeriod);
}

}  // namespace

// The sound device closes on a screen left alone, stays open through a game played tap by tap,
// and the loop wakes in time to close it.
TEST(SoundRest, ClosesOnlyAfterASecondOfSilenceOnAStillScreen) {
    struct Round {
        double now, soundingFor;
        int quietSteps;
        bool close;
        int sleepSteps;
    };
    const Round rounds[] = {
        {0.0, 0.25, 300, false, 75},   // a click's sound: wake 1 s after it ends (1.25 s = 75 steps)
        {0.5, 0.0, 300, false, 45},    // silent since 0.25 s: 0.75 s to go
        {0.75, 0.25, 3, false, 3},     // a tap in play: a few busy steps, nothing closes
        {1.25, 0.0, 300, false, 45},   // heard until 1.0 s: wake at 2.0 s
        {2.0, 0.0, 4, false, 4},       // due, but the screen is not still for long enough
        {2.1, 0.0, 300, true, 300},    // still and silent for a second: close, sleep on
        {9.0, 0.0, 50, true, 50},      // still closed: closing again is harmless
    };
    SoundRest rest;
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.now);
        const SoundRest::Decision d = rest.settle(r.now, r.soundingFor, r.quietSteps);
        EXPECT_EQ(d.close, r.close);
        EXPECT_EQ(d.quietSteps, r.sleepSteps);
    }
}
