// Touch dispatch by drawing order, claiming and swallowing; key listeners.
#include <gtest/gtest.h>

#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"
#include "tests/support/Harness.h"

using namespace gf;

namespace {

// Collects "who:event" strings in the order they arrive, so one comparison checks both who heard a
// touch and in what order. The listeners hold a reference to it, so it must outlive the touches
// sent to them.
struct Recorder {
    std::vector<std::string> events;
};

// Attaches a listener to n that logs every touch phase under the name who. claim is what
// onTouchBegan answers, swallow whether a claimed touch stops there; the two are separate, so a
// test can combine them freely.
Ref<TouchListener> listen(Node* n, Recorder& r, const std::string& who, bool claim, bool swallow) {
    auto l = TouchListener::create();
    l->swallowTouches = swallow;
    l->onTouchBegan = [&r, who, claim](Touch&) {
        r.events.push_back(who + ":began");
        return claim;
    };
    l->onTouchMoved = [&r, who](Touch&) { r.events.push_back(who + ":moved"); };
    l->onTouchEnded = [&r, who](Touch&) { r.events.push_back(who + ":ended"); };
    l->onTouchCancelled = [&r, who](Touch&) { r.events.push_back(who + ":cancelled"); };
    n->addTouchListener(l);
    return l;
}

struct InputFixture : ::testing::Test {
    test::Harness h;
    Scene* scene = nullptr;
    void SetUp() override {
        scene = Scene::create();
        h.engine.runWithScene(scene);
    }
};

TEST_F(InputFixture, TheNodeDrawnOnTopIsAskedFirstAndASwallowingClaimStopsTheTouch) {
    Recorder r;
    Layer* board = Layer::create();
    Layer* dialog = Layer::create();
    scene->addChild(board, 10);
    scene->addChild(dialog, 3000);
    listen(board, r, "board", true, true);
    listen(dialog, r, "dialog", true, true);
    // Both layers would claim this touch and the board was added first, so only the z order, 3000
    // over 10, puts the dialog ahead.
    h.tap({100, 100});
    h.frames(1);
    EXPECT_EQ(r.events, (std::vector<std::string>{"dialog:began", "dialog:ended"}));
}

TEST_F(InputFixture, ATouchNotClaimedFallsThroughAndNonSwallowingClaimsShare) {
    Recorder r;
    Layer* below = Layer::create();
    Layer* middle = Layer::create();
    Layer* top = Layer::create();
    scene->addChild(below, 1);
    scene->addChild(middle, 2);
    scene->addChild(top, 3);
    listen(below, r, "below", true, true);
    listen(middle, r, "middle", true, false);
    listen(top, r, "top", false, true);
    // top declines, so it hears nothing after began and its swallow flag has no effect. middle
    // claims without swallowing, so below is asked too, and both then follow the touch to its end.
    h.touchDown({5, 5});
    h.touchMove({6, 6});
    h.touchUp({6, 6});
    h.frames(1);
    EXPECT_EQ(r.events, (std::vector<std::string>{"top:began", "middle:began", "below:began", "middle:moved", "below:moved",
                                                  "middle:ended", "below:ended"}));
}

TEST_F(InputFixture, AButtonDrawnOverASwallowingDialogGetsItsOwnTouch) {
    Recorder r;
    Layer* board = Layer::create();
    scene->addChild(board, 10);
    listen(board, r, "board", true, true);
    Layer* dialog = Layer::create();
    scene->addChild(dialog, 3000);
    listen(dialog, r, "dialog", true, true);
    auto* button = ui::Button::create();
    button->setContentSize({100, 60});
    button->setPosition(320, 500);
    std::vector<ui::TouchEventType> got;
    button->addTouchEventListener([&](ui::Widget*, ui::TouchEventType t) { got.push_back(t); });
    dialog->addChild(button, 1);
    // The button is a child of the dialog and drawn over it, so it is asked first and the dialog's
    // log stays empty.
    h.tap({320, 500});  // on the button
    h.frames(1);
    EXPECT_EQ(got, (std::vector<ui::TouchEventType>{ui::TouchEventType::Began, ui::TouchEventType::Ended}));
    EXPECT_TRUE(r.events.empty());
    h.tap({50, 50});  // off the button: the dialog takes it, the board never hears of it
    h.frames(1);
    EXPECT_EQ(r.events, (std::vector<std::string>{"dialog:began", "dialog:ended"}));
}

TEST_F(InputFixture, ListenersOfARemovedNodeHearNothingMore) {
    Recorder r;
    Layer* layer = Layer::create();
    scene->addChild(layer);
    listen(layer, r, "layer", true, true);
    h.touchDown({1, 1});
    h.frames(1);
    // The layer has claimed the touch by now. Removing it between down and up must bring neither
    // an ended nor a cancelled.
    layer->removeFromParent();
    h.touchUp({1, 1});
    h.frames(1);
    EXPECT_EQ(r.events, (std::vector<std::string>{"layer:began"}));
}

TEST_F(InputFixture, KeyReleasesReachKeyListenersOfTheRunningScene) {
    std::vector<int> released;
    auto k = KeyListener::create();
    k->onKeyReleased = [&](int code) { released.push_back(code); };
    Layer* layer = Layer::create();
    scene->addChild(layer);
    layer->addKeyListener(k);
    h.key(KeyCode::Backspace);
    h.key(KeyCode::Escape);
    h.frames(1);
    // The codes arrive as plain ints, so this also pins the values: 7 for Backspace and 6 for
    // Escape, in the order sent.
    EXPECT_EQ(released, (std::vector<int>{7, 6}));
}

}  // namespace
