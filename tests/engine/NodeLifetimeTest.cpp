// Ownership and cleanup: reference counts, removal with and without cleanup, destruction.
#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/core/Layer.h"
#include "tests/support/Harness.h"

using namespace gf;

namespace {

// A node that counts its updates and tells when it is destroyed.
class Probe : public Node {
public:
    explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
    ~Probe() override {
        if (destroyed_) *destroyed_ = true;
    }
    void update(float) override { ++updates; }
    int updates = 0;

private:
    bool* destroyed_;
};

Probe* makeProbe(bool* destroyed = nullptr) {
    auto* p = new Probe(destroyed);
    p->autorelease();
    return p;
}

struct LifetimeFixture : ::testing::Test {
    test::Harness h;
    Scene* scene = nullptr;
    void SetUp() override {
        scene = Scene::create();
        h.engine.runWithScene(scene);
    }
};

TEST_F(LifetimeFixture, UnownedNodesGoAtTheEndOfTheFrameAndOwnedOnesStay) {
    bool looseGone = false, keptGone = false;
    makeProbe(&looseGone);
    Probe* kept = makeProbe(&keptGone);
    scene->addChild(kept);
    h.frames(1);
    EXPECT_TRUE(looseGone);
    EXPECT_FALSE(keptGone);
    kept->removeFromParent();
    EXPECT_TRUE(keptGone);
}

TEST_F(LifetimeFixture, NoCallbackFiresAfterRemovalWithCleanupOrDestruction) {
    struct Case {
        const char* name;
        bool cleanup;
    };
    for (const Case c : {Case{"removed with cleanup", true}, Case{"removed and destroyed", false}}) {
        SCOPED_TRACE(c.name);
        bool destroyed = false;
        Probe* p = makeProbe(&destroyed);
        scene->addChild(p);
        p->scheduleUpdate();
        int fired = 0;
        p->runAction(Sequence::create({DelayTime::create(0.2), CallFunc::create([&] { ++fired; })}));
        p->schedule([&](float) { ++fired; }, 0.1f, "tick");
        h.frames(1);
        EXPECT_EQ(p->updates, 1);
        p->removeFromParentAndCleanup(c.cleanup);  // the last reference goes here
        h.seconds(1);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(fired, 0);
    }
}

TEST_F(LifetimeFixture, RemovalWithoutCleanupPausesAndReaddingResumes) {
    Probe* p = makeProbe();
    p->retain();
    scene->addChild(p);
    p->scheduleUpdate();
    int fired = 0;
    p->runAction(Sequence::create({DelayTime::create(0.5), CallFunc::create([&] { ++fired; })}));
    h.seconds(0.25);
    p->removeFromParentAndCleanup(false);
    int updates = p->updates;
    h.seconds(1);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(p->updates, updates);
    EXPECT_EQ(p->getNumberOfRunningActions(), 1);
    scene->addChild(p);
    h.seconds(0.2);
    EXPECT_EQ(fired, 0) << "the delay must resume where it stopped, not restart or finish early";
    h.seconds(0.1);
    EXPECT_EQ(fired, 1);
    EXPECT_GT(p->updates, updates);
    p->removeFromParent();
    p->release();
}

TEST_F(LifetimeFixture, RemovalWithCleanupStopsTheWholeSubtree) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    child->runAction(MoveBy::create(1, {1, 1}));
    child->retain();
    parent->removeFromParent();
    EXPECT_EQ(child->getNumberOfRunningActions(), 0);
    child->release();
}

TEST_F(LifetimeFixture, EnterAndExitFollowTheTree) {
    Node* a = Node::create();
    Node* b = Node::create();
    a->addChild(b);
    EXPECT_FALSE(b->isRunning());
    scene->addChild(a);
    EXPECT_TRUE(b->isRunning());
    a->retain();
    a->removeFromParent();
    EXPECT_FALSE(b->isRunning());
    a->release();
}

}  // namespace
