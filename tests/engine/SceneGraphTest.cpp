// Scene graph: ordering, lookup, transforms, resolution policy and scene replacement.
#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/core/Layer.h"
#include "engine/core/Services.h"
#include "tests/support/Harness.h"

using namespace gf;

namespace {

TEST(SceneGraph, ZOrderSortsChildrenAndTiesKeepInsertionOrder) {
    test::Harness h;
    Node* root = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    Node* d = Node::create();
    root->addChild(a, 5);
    root->addChild(b, -1);
    root->addChild(c, 5);
    root->addChild(d, 0);
    root->sortChildren();
    EXPECT_EQ(root->getChildren(), (std::vector<Node*>{b, d, a, c}));
    b->setLocalZOrder(9);
    root->sortChildren();
    EXPECT_EQ(root->getChildren(), (std::vector<Node*>{d, a, c, b}));
}

TEST(SceneGraph, ChildLookupByTagAndName) {
    test::Harness h;
    Node* root = Node::create();
    Node* a = Node::create();
    a->setName("alpha");
    root->addChild(a, 0, 42);
    EXPECT_EQ(root->getChildByTag(42), a);
    EXPECT_EQ(root->getChildByName("alpha"), a);
    EXPECT_EQ(root->getChildByTag(1), nullptr);
    EXPECT_EQ(root->getChildByName("beta"), nullptr);
}

TEST(SceneGraph, LocalAndWorldSpaceConvert) {
    test::Harness h;
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize({10, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 10);
    child->setRotation(90);  // clockwise
    parent->addChild(child);
    // The child's centre sits at its position.
    Vec2 centre = child->convertToWorldSpace({5, 10});
    EXPECT_NEAR(centre.x, 120, 1e-4);
    EXPECT_NEAR(centre.y, 70, 1e-4);
    // Local +y turns to world +x under a clockwise quarter turn.
    Vec2 up = child->convertToWorldSpace({5, 11});
    EXPECT_NEAR(up.x - centre.x, 2, 1e-4);
    EXPECT_NEAR(up.y - centre.y, 0, 1e-4);
    Vec2 back = child->convertToNodeSpace(up);
    EXPECT_NEAR(back.x, 5, 1e-4);
    EXPECT_NEAR(back.y, 11, 1e-4);
}

TEST(SceneGraph, OpacityCascadesUnlessTheParentOptsOut) {
    test::Harness h;
    Node* parent = Node::create();
    parent->setOpacity(128);
    Node* child = Node::create();
    child->setOpacity(128);
    parent->addChild(child);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    ColorLayer* clear = ColorLayer::create({0, 0, 0, 0});
    Node* shown = Node::create();
    clear->addChild(shown);
    EXPECT_EQ(shown->getDisplayedOpacity(), 255);
}

TEST(View, ResolutionPolicyFollowsTheScreenShape) {
    struct Case {
        Size frame;
        ResolutionPolicy policy;
        Size win;
    };
    const Case cases[] = {
        {{720, 1280}, ResolutionPolicy::FixedHeight, {639, 1136}},   // 9:16
        {{720, 1440}, ResolutionPolicy::FixedWidth, {640, 1280}},    // 1:2
        {{500, 900}, ResolutionPolicy::FixedHeight, {631.1111f, 1136}},  // 5:9, exactly 1.8
        {{384, 512}, ResolutionPolicy::FixedHeight, {852, 1136}},    // the desktop default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << "x" << c.frame.height);
        test::Harness h(c.frame);
        const View& v = h.engine.getView();
        EXPECT_EQ(v.getResolutionPolicy(), c.policy);
        EXPECT_NEAR(v.getWinSize().width, c.win.width, 1e-3);
        EXPECT_NEAR(v.getWinSize().height, c.win.height, 1e-3);
        EXPECT_EQ(v.getVisibleSize(), v.getWinSize());
        EXPECT_EQ(v.getVisibleOrigin(), Vec2(0, 0));
    }
}

TEST(View, PixelsMapToDesignUnitsWithYUp) {
    test::Harness h({320, 568});
    const View& v = h.engine.getView();
    EXPECT_FLOAT_EQ(v.getScale(), 0.5f);
    Vec2 d = v.pixelToDesign({0, 568});
    EXPECT_NEAR(d.x, 0, 1e-4);
    EXPECT_NEAR(d.y, 0, 1e-4);
    Vec2 top = v.pixelToDesign({160, 0});
    EXPECT_NEAR(top.x, 320, 1e-3);
    EXPECT_NEAR(top.y, 1136, 1e-3);
}

TEST(View, ACanvasKeepsItsSizeAndStaysCentredAtOneScaleInAnyFrame) {
    // The canvas is fixed when the design resolution is set (here from a 384 x 512 frame:
    // 852 x 1136); any later frame shows all of it, centred, at the largest scale that fits.
    struct Case {
        Size frame;
        float scale;
        Vec2 offset;  // pixels from the frame's bottom-left corner to the canvas's
    };
    const float canvasWidth = 384.0f / 512.0f * 1136.0f;
    const Case cases[] = {
        {{384, 512}, 512 / 1136.0f, {0, 0}},
        {{1200, 500}, 500 / 1136.0f, {(1200 - canvasWidth * 500 / 1136.0f) / 2, 0}},  // wide: bands left and right
        {{1280, 1024}, 1024 / 1136.0f, {(1280 - canvasWidth * 1024 / 1136.0f) / 2, 0}},
        {{300, 900}, 300 / canvasWidth, {0, (900 - 1136 * 300 / canvasWidth) / 2}},  // tall: above and below
    };
    View view;
    view.setFrameSize({384, 512});
    view.setDesignResolutionSize({640, 1136}, ResolutionPolicy::FixedHeight);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << "x" << c.frame.height);
        view.setFrameSize(c.frame);
        EXPECT_NEAR(view.getWinSize().width, canvasWidth, 1e-3);
        EXPECT_NEAR(view.getWinSize().height, 1136, 1e-3);
        EXPECT_NEAR(view.getScale(), c.scale, 1e-5);
        EXPECT_NEAR(view.getCanvasOffset().x, c.offset.x, 1e-2);
        EXPECT_NEAR(view.getCanvasOffset().y, c.offset.y, 1e-2);
        // The canvas's centre is the frame's centre, both ways.
        const Vec2 centre = view.designToPixel({canvasWidth / 2, 568});
        EXPECT_NEAR(centre.x, c.frame.width / 2, 1e-2);
        EXPECT_NEAR(centre.y, c.frame.height / 2, 1e-2);
        const Vec2 back = view.pixelToDesign(centre);
        EXPECT_NEAR(back.x, canvasWidth / 2, 1e-2);
        EXPECT_NEAR(back.y, 568, 1e-2);
    }
    // Going back to the first frame gives back the first mapping exactly.
    view.setFrameSize({384, 512});
    EXPECT_EQ(view.getCanvasOffset(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(view.getScale(), 512 / 1136.0f);
}

TEST(View, WithAChooserTheCanvasFollowsEveryFrameToItsEdges) {
    View view;
    view.setFrameSize({1200, 500});
    // A tall box for tall frames, a wide one for wide frames.
    view.setDesignChooser([](Size f) { return f.width > f.height ? Size(1040, 780) : Size(640, 1080); },
                          ResolutionPolicy::ShowAll);
    const std::uint64_t first = view.getCanvasGeneration();
    struct Case {
        Size frame, canvas;
    };
    const Case cases[] = {
        {{1200, 500}, {1872, 780}},    // wider than the box: the height spans the frame
        {{1024, 768}, {1040, 780}},    // taller than the box: the width spans it
        {{360, 800}, {640, 1422.22f}},  // a tall phone: the whole width, more height
        {{384, 512}, {810, 1080}},
    };
    std::uint64_t generation = first;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.width) + "x" + std::to_string(c.frame.height));
        view.setFrameSize(c.frame);
        if (!(c.frame == Size(1200, 500))) {
            EXPECT_EQ(view.getCanvasGeneration(), ++generation);
        }
        EXPECT_NEAR(view.getWinSize().width, c.canvas.width, 0.01);
        EXPECT_NEAR(view.getWinSize().height, c.canvas.height, 0.01);
        // No band on any side: the canvas's corners are the frame's.
        EXPECT_NEAR(view.getCanvasOffset().x, 0, 1e-3);
        EXPECT_NEAR(view.getCanvasOffset().y, 0, 1e-3);
        const Vec2 corner = view.designToPixel({view.getWinSize().width, 0});
        EXPECT_NEAR(corner.x, c.frame.width, 1e-2);
        EXPECT_NEAR(corner.y, c.frame.height, 1e-2);
    }
    // The same frame again is no new canvas.
    view.setFrameSize({384, 512});
    EXPECT_EQ(view.getCanvasGeneration(), generation);
}

// A layer that counts how often it enters and tells when it is destroyed.
class CountingLayer : public Layer {
public:
    CountingLayer(int* enters, bool* destroyed) : enters_(enters), destroyed_(destroyed) { init(); }
    ~CountingLayer() override { *destroyed_ = true; }
    void onEnter() override {
        Layer::onEnter();
        ++*enters_;
    }

private:
    int* enters_;
    bool* destroyed_;
};

Scene* sceneWith(int* enters, bool* destroyed) {
    Scene* s = Scene::create();
    auto* l = new CountingLayer(enters, destroyed);
    s->addChild(l);
    l->release();
    return s;
}

TEST(SceneReplacement, FadeKeepsTheOldSceneUntilItEndsAndEntersTheNewOnce) {
    test::Harness h;
    int oldEnters = 0, newEnters = 0;
    bool oldGone = false, newGone = false;
    h.engine.runWithScene(sceneWith(&oldEnters, &oldGone));
    h.frames(1);
    Scene* next = sceneWith(&newEnters, &newGone);
    h.engine.replaceScene(next, 0.5f);
    EXPECT_EQ(h.scene() != next, true) << "replacement waits for the next frame";
    h.frames(1);
    EXPECT_EQ(h.scene(), next);
    EXPECT_TRUE(h.engine.isInTransition());
    h.frames(20);
    EXPECT_FALSE(oldGone) << "the old scene stays while it fades out";
    h.frames(15);
    EXPECT_FALSE(h.engine.isInTransition());
    EXPECT_TRUE(oldGone);
    EXPECT_EQ(oldEnters, 1);
    EXPECT_EQ(newEnters, 1);
    EXPECT_FALSE(newGone);
}

TEST(SceneReplacement, WithoutFadeTheOldSceneGoesInTheSameFrame) {
    test::Harness h;
    int enters = 0;
    bool gone = false, nextGone = false;
    h.engine.runWithScene(sceneWith(&enters, &gone));
    h.engine.replaceScene(sceneWith(&enters, &nextGone));
    h.frames(1);
    EXPECT_TRUE(gone);
    EXPECT_EQ(enters, 2);
}

TEST(SceneReplacement, TouchesAreOffDuringTheFade) {
    test::Harness h;
    h.engine.runWithScene(Scene::create());
    Scene* next = Scene::create();
    int began = 0;
    auto l = TouchListener::create();
    l->onTouchBegan = [&](Touch&) { return ++began, true; };
    next->addTouchListener(l);
    h.engine.replaceScene(next, 0.5f);
    h.frames(1);
    h.tap({10, 10});
    h.frames(1);
    EXPECT_EQ(began, 0);
    h.seconds(0.5);
    h.tap({10, 10});
    h.frames(1);
    EXPECT_EQ(began, 1);
}

TEST(EngineLoop, StoppedLoopFreezesUpdatesAndEndTearsDown) {
    test::Harness h;
    bool gone = false;
    int enters = 0;
    h.engine.runWithScene(sceneWith(&enters, &gone));
    Node* n = Node::create();
    h.scene()->addChild(n);
    n->runAction(MoveBy::create(1, {60, 0}));
    h.engine.stopAnimation();
    h.frames(30);
    EXPECT_EQ(n->getPositionX(), 0);
    h.engine.startAnimation();
    h.frames(30);
    EXPECT_NEAR(n->getPositionX(), 30, 0.01);
    h.engine.end();
    h.frames(1);
    EXPECT_TRUE(h.engine.isEnded());
    EXPECT_TRUE(gone);
}

TEST(Services, SeededRandomRepeatsAndFixedDateIsSeen) {
    Random::seed(99);
    std::vector<int> first;
    for (int i = 0; i < 5; ++i) first.push_back(Random::next());
    Random::seed(99);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::next(), first[i]);
    for (int v : first) EXPECT_GE(v, 0);
    Clock::setFixedDate({2027, 3, 21});
    EXPECT_EQ(Clock::today(), (LocalDate{2027, 3, 21}));
    Clock::clearFixedDate();
}

}  // namespace
