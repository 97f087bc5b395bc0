// The frame loop draws a frame only when something visible changed: game time runs on at
// 1/60 s, but a still scene costs no drawing.
#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"
#include "tests/support/Harness.h"

namespace gf {
namespace {

class CountingRenderer : public NullRenderer {
public:
    void beginFrame() override { ++frames; }
    int frames = 0;
};

class DrawOnlyChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.engine.setRenderer(&renderer);
        scene = Scene::create();
        box = ColorLayer::create({200, 10, 10, 255});
        box->setContentSize({100, 100});
        scene->addChild(box);
        h.engine.runWithScene(scene);
    }
    void TearDown() override { h.engine.setRenderer(nullptr); }
    // Frames drawn while stepping n frames.
    int drawnIn(int n) {
        int before = renderer.frames;
        h.frames(n);
        return renderer.frames - before;
    }

    test::Harness h;
    CountingRenderer renderer;
    Scene* scene = nullptr;
    ColorLayer* box = nullptr;
};

TEST_F(DrawOnlyChangesTest, AStillSceneIsDrawnOnceAndThenNotAgain) {
    EXPECT_EQ(drawnIn(1), 1);  // the first frame of a new scene
    const double t = h.engine.getTime();
    EXPECT_EQ(drawnIn(120), 0);
    EXPECT_NEAR(h.engine.getTime() - t, 2.0, 1e-4);  // game time went on all the same

    box->setPosition(10, 0);  // one change: one frame
    EXPECT_EQ(drawnIn(30), 1);

    box->runAction(MoveBy::create(0.5, {50, 0}));  // moving: every frame until it stops
    EXPECT_EQ(drawnIn(30), 30);
    EXPECT_LE(drawnIn(30), 1);
    EXPECT_EQ(drawnIn(60), 0);
}

TEST_F(DrawOnlyChangesTest, InputAndAFadeAreDrawnStillTimeIsNot) {
    h.frames(2);
    h.tap({50, 50});  // input may change what is shown: that frame is drawn
    EXPECT_EQ(drawnIn(1), 1);
    EXPECT_EQ(drawnIn(10), 0);

    Scene* next = Scene::create();
    next->addChild(ColorLayer::create({10, 10, 200, 255}));
    h.engine.replaceScene(next, 0.5f);  // the fade: every frame until it ends
    EXPECT_EQ(drawnIn(30), 30);
    EXPECT_LE(drawnIn(10), 1);
    EXPECT_EQ(drawnIn(60), 0);
}

}  // namespace
}  // namespace gf
