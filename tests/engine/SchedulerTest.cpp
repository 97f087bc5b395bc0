// Timed callbacks: a timer fires on the very step it becomes due, not a step later.
#include <gtest/gtest.h>

#include "engine/core/Layer.h"
#include "tests/support/Harness.h"

using namespace gf;

namespace {

TEST(Scheduler, ATimerFiresOnTheStepItBecomesDueAndARepeatingOneOncePerInterval) {
    test::Harness h;
    Scene* scene = Scene::create();
    h.engine.runWithScene(scene);
    Node* node = Node::create();
    scene->addChild(node);
    // Steps of a quarter second add up to the intervals exactly.
    constexpr float kStep = 0.25f;
    struct Case {
        const char* name;
        bool once;
        float interval;
        int steps;
        int fired;  // times fired after `steps` steps
    } cases[] = {
        {"once, one step short", true, 0.5f, 1, 0},
        {"once, due on the second step", true, 0.5f, 2, 1},
        {"once, long after", true, 0.5f, 12, 1},
        {"repeating, due on the second step", false, 0.5f, 2, 1},
        {"repeating, over many intervals", false, 0.5f, 40, 20},
        {"repeating every step", false, 0.25f, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fired = 0;
        auto count = [&](float) { ++fired; };
        if (c.once)
            node->scheduleOnce(count, c.interval, "timer");
        else
            node->schedule(count, c.interval, "timer");
        for (int i = 0; i < c.steps; ++i) h.engine.step(kStep);
        EXPECT_EQ(fired, c.fired);
        node->unschedule("timer");
    }
}

}  // namespace
