// Action timing: delays, sequences handing on leftover time, repeats, eases, and stopping.
#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/core/Layer.h"
#include "tests/support/Harness.h"

using namespace gf;

namespace {

// Runs actions on a node inside a running scene and checks what they have done after a known
// number of frames. The harness steps the engine at 60 frames a second, so durations translate
// directly into frame counts: 0.1 s is 6 frames. The fixture puts one node at the origin into a
// fresh scene for each test; tests that compare several actions add further nodes to the same
// scene, so that the actions cannot disturb each other.
struct ActionFixture : ::testing::Test {
    test::Harness h;
    Scene* scene = nullptr;
    Node* node = nullptr;
    void SetUp() override {
        scene = Scene::create();
        h.engine.runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
    }
};

// 0.8 s is 48 frames. Summed frame times may land a hair below 0.8, so frame 49 is accepted too,
// but the first 47 must stay silent. The last 60 frames show that the finished sequence does not
// fire again.
TEST_F(ActionFixture, DelayThenCallFiresOnceInTheFrameItsTimeHasPassed) {
    int firedAt = -1, calls = 0;
    node->runAction(Sequence::create({DelayTime::create(0.8), CallFunc::create([&] {
                                          firedAt = static_cast<int>(h.engine.getFrameCount());
                                          ++calls;
                                      })}));
    for (int f = 1; f <= 47; ++f) {
        h.frames(1);
        ASSERT_EQ(calls, 0) << "fired early, in frame " << f;
    }
    h.frames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(firedAt == 48 || firedAt == 49) << firedAt;
    h.frames(60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// After 7 frames the first move has used 0.1 s and the remaining 0.0167 s belongs to the second,
// which has come down 1.67 units: y is about 208.58. Were the leftover dropped, y would still be
// 210.25.
TEST_F(ActionFixture, SequenceHandsLeftoverTimeToTheNextPart) {
    node->setPosition(100.5f, 200.25f);
    node->runAction(Sequence::create({MoveBy::create(0.1, {0, 10}), MoveBy::create(0.1, {0, -10})}));
    h.frames(7);  // 0.1167 s: the first move is done and the second has run 1/60 s
    EXPECT_NEAR(node->getPositionY(), 200.25f + 10 - 10 * (7.0 / 60 - 0.1) / 0.1, 1e-3);
    h.frames(5);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.5f);
    EXPECT_NEAR(node->getPositionY(), 200.25f, 1e-4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionFixture, IntervalActionsReachTheirEndValues) {
    struct Case {
        const char* name;
        std::function<Action*()> make;
        std::function<void(Node*)> check;
    };
    // Each case holds a factory rather than an action, so the action is made just before it runs
    // on its own new node.
    const Case cases[] = {
        {"move-to", [] { return MoveTo::create(0.3, {40, -20}); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(40, -20)); }},
        {"jump-to", [] { return JumpTo::create(0.5, {30, 0}, 50, 2); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(30, 0)); }},
        {"scale-to xy", [] { return ScaleTo::create(0.2, 0.5f, 2.0f); },
         [](Node* n) { EXPECT_FLOAT_EQ(n->getScaleX(), 0.5f); EXPECT_FLOAT_EQ(n->getScaleY(), 2.0f); }},
        {"rotate-by", [] { return RotateBy::create(0.25, 90); }, [](Node* n) { EXPECT_FLOAT_EQ(n->getRotation(), 90); }},
        {"fade-out", [] { return FadeOut::create(0.2); }, [](Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"blink restores visibility", [] { return Blink::create(0.5, 3); }, [](Node* n) { EXPECT_TRUE(n->isVisible()); }},
        {"ease sine in-out", [] { return EaseSineInOut::create(MoveBy::create(0.4, {10, 0})); },
         [](Node* n) { EXPECT_FLOAT_EQ(n->getPositionX(), 10); }},
        {"repeat 3 × move-by", [] { return Repeat::create(MoveBy::create(0.1, {1, 0}), 3); },
         [](Node* n) { EXPECT_NEAR(n->getPositionX(), 3, 1e-4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        scene->addChild(n);
        n->runAction(c.make());
        // Longer than the longest case, 0.5 s, so each action must have ended and left its node by
        // now.
        h.seconds(0.6);
        c.check(n);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0);
    }
}

// Start and end are both the origin, so the height seen at frame 30 of 60 comes from the jump's
// arc alone.
TEST_F(ActionFixture, JumpRisesToItsHeightHalfwayThroughAJump) {
    node->runAction(JumpTo::create(1.0, {0, 0}, 40, 1));
    h.frames(30);
    EXPECT_NEAR(node->getPositionY(), 40, 0.5);
}

// The fade is half done after 15 of its 30 frames, at about 127.5 of 255. Half way through their
// second, the eased moves stand at 100 × (1 - cos 45°), about 29.3, and 100 × sin 45°, about 70.7;
// a linear move would show 50 for both.
TEST_F(ActionFixture, FadeInFromZeroAndEaseShapes) {
    node->setOpacity(0);
    node->runAction(FadeIn::create(0.5));
    h.frames(15);
    EXPECT_NEAR(node->getOpacity(), 128, 2);
    Node* eased = Node::create();
    scene->addChild(eased);
    eased->runAction(EaseSineIn::create(MoveBy::create(1.0, {100, 0})));
    Node* out = Node::create();
    scene->addChild(out);
    out->runAction(EaseSineOut::create(MoveBy::create(1.0, {100, 0})));
    h.frames(30);
    EXPECT_NEAR(eased->getPositionX(), 100 * (1 - std::cos(3.14159265 / 4)), 0.5);
    EXPECT_NEAR(out->getPositionX(), 100 * std::sin(3.14159265 / 4), 0.5);
}

TEST_F(ActionFixture, RepeatForeverKeepsCyclingAndStopsOnRequest) {
    int calls = 0;
    node->runAction(RepeatForever::create(Sequence::create({DelayTime::create(0.5), CallFunc::create([&] { ++calls; })})));
    // Calls fall due at 0.5, 1.0, 1.5 and 2.0 s. The extra 0.05 s gives the fourth a margin of 3
    // frames, well short of the fifth.
    h.seconds(2.05);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    node->stopAllActions();
    h.seconds(1);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// No frame runs here: starting and stopping must show in the count and the tag lookup at once.
TEST_F(ActionFixture, CountsRunningActionsAndStopsByTag) {
    auto* a = DelayTime::create(1);
    a->setTag(7);
    node->runAction(a);
    node->runAction(MoveBy::create(2, {1, 1}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 2);
    EXPECT_EQ(node->getActionByTag(7), a);
    node->stopActionByTag(7);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
}

// Both sequences share `after`, so it stays 0 only if neither goes on past the callback that stops
// it. In the first, the next call has no delay before it and would otherwise follow in the same
// step.
TEST_F(ActionFixture, ACallbackMayStopItsOwnSequenceOrRemoveItsNode) {
    int after = 0;
    node->runAction(Sequence::create({CallFunc::create([&] { node->stopAllActions(); }), CallFunc::create([&] { ++after; })}));
    Node* doomed = Node::create();
    scene->addChild(doomed);
    doomed->runAction(Sequence::create({DelayTime::create(0.1), CallFunc::create([doomed] { doomed->removeFromParent(); }),
                                        CallFunc::create([&] { ++after; })}));
    h.seconds(0.5);
    EXPECT_EQ(after, 0);
}

TEST_F(ActionFixture, ActionsWaitWhileTheirNodeIsOutsideTheRunningScene) {
    Node* loose = Node::create();
    // Without a parent nothing else holds the node over the frames that follow; the release at the
    // end balances this once the scene holds it.
    loose->retain();
    int calls = 0;
    loose->runAction(Sequence::create({DelayTime::create(0.1), CallFunc::create([&] { ++calls; })}));
    h.seconds(0.5);
    EXPECT_EQ(calls, 0);
    scene->addChild(loose);
    // 0.2 s is enough for the 0.1 s delay to run from its start, as the time spent outside the
    // scene did not count.
    h.seconds(0.2);
    EXPECT_EQ(calls, 1);
    loose->release();
}

}  // namespace
