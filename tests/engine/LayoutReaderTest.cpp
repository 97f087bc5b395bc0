// Layout files: the widget tree they build, lookup by name, layout animations through their
// handle, and widgets in the engine's touch dispatch.
#include <gtest/gtest.h>

#include "engine/ui/LayoutReader.h"
#include "tests/support/Harness.h"

namespace gf {
namespace {

using ui::LayoutReader;
using ui::TouchEventType;
using ui::Widget;

const char* kLayout = R"({
  "format": 1,
  "root": {"type": "panel", "name": "root", "children": [
    {"type": "panel", "name": "middle", "position": [320, 1136], "children": [
      {"type": "image", "name": "panel", "image": "none.png", "position": [0, -300], "size": [400, 200],
       "anchor": [0.5, 1], "scale": [2, 0.5], "rotation": 15, "opacity": 128, "color": [10, 20, 30],
       "tag": 7, "z": 3, "visible": false, "children": [
        {"type": "panel", "name": "deep", "children": [
          {"type": "atlas", "name": "count", "atlas": "digits.png", "charWidth": 24, "charHeight": 36,
           "startChar": "0", "text": "42"}]}]},
      {"type": "button", "name": "go", "normal": "go.png", "size": [100, 60], "title": "GO", "fontSize": 30,
       "enabled": false},
      {"type": "text", "name": "caption", "text": "HELLO", "fontSize": 20, "align": "left",
       "textColor": [1, 2, 3, 4]},
      {"type": "text", "name": "boxed", "text": "HI", "size": [300, 40]}]}]},
  "animations": [
    {"name": "slide", "tracks": [
      {"widget": "panel", "keys": [
        {"frame": 0, "position": [0, 100], "opacity": 0},
        {"frame": 30, "position": [0, -300], "opacity": 255, "scale": 1},
        {"frame": 60, "rotation": 90}]}]},
    {"name": "blink", "frames": 20, "tracks": [
      {"widget": "go", "keys": [{"frame": 0, "visible": false}, {"frame": 10, "visible": true}]}]}]
})";

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override { LayoutReader::clearCache(); }
    void TearDown() override { AutoreleasePool::drain(); }

    Widget* read(const std::string& json = kLayout) {
        std::string error;
        Widget* w = LayoutReader::widgetFromJson(json, "test.ExportJson", error);
        EXPECT_NE(w, nullptr) << error;
        return w;
    }
};

TEST_F(LayoutTest, BuildsTheWidgetTreeWithItsProperties) {
    Widget* root = read();
    ASSERT_NE(root, nullptr);
    auto* panel = dynamic_cast<ui::ImageView*>(root->findByName("panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPosition(), Vec2(0, -300));
    EXPECT_EQ(panel->getAnchorPoint(), Vec2(0.5f, 1));
    EXPECT_EQ(panel->getContentSize(), Size(400, 200));  // the file's size wins over a missing picture
    EXPECT_FLOAT_EQ(panel->getScaleX(), 2);
    EXPECT_FLOAT_EQ(panel->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(panel->getRotation(), 15);
    EXPECT_EQ(panel->getOpacity(), 128);
    EXPECT_EQ(panel->getColor(), (Color3B{10, 20, 30}));
    EXPECT_EQ(panel->getTag(), 7);
    EXPECT_EQ(panel->getLocalZOrder(), 3);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->getTextureName(), "none.png");

    auto* count = dynamic_cast<ui::TextAtlas*>(Widget::seekByName(root, "count"));  // three levels down
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getString(), "42");
    EXPECT_EQ(count->getItemWidth(), 24);
    EXPECT_EQ(count->getItemHeight(), 36);
    EXPECT_EQ(count->getStartChar(), '0');
    EXPECT_EQ(count->getContentSize(), Size(48, 36));
    count->setString("7");  // through the label interface too
    static_cast<Widget*>(count)->setString("123");
    EXPECT_EQ(count->getString(), "123");

    auto* go = dynamic_cast<ui::Button*>(root->findByName("go"));
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->isTouchEnabled());
    EXPECT_FALSE(go->isEnabled());
    EXPECT_EQ(go->getTitleText(), "GO");
    EXPECT_EQ(go->getNormalName(), "go.png");

    auto* caption = dynamic_cast<ui::Text*>(root->findByName("caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getString(), "HELLO");
    EXPECT_EQ(caption->getAlignment(), 0);
    EXPECT_EQ(caption->getTextColor(), (Color4B{1, 2, 3, 4}));
    // A text with a box of its own keeps it whatever it says; one without is sized by its string.
    auto* boxed = dynamic_cast<ui::Text*>(root->findByName("boxed"));
    ASSERT_NE(boxed, nullptr);
    boxed->setString("a string far longer than the box it has to fit in");
    EXPECT_EQ(boxed->getContentSize(), Size(300, 40));
    const float before = caption->getContentSize().width;
    caption->setString("HELLO AGAIN");
    EXPECT_GT(caption->getContentSize().width, before);

    EXPECT_EQ(root->findByName("nothing"), nullptr);
    EXPECT_EQ(Widget::seekByName(nullptr, "root"), nullptr);
    EXPECT_EQ(root->findByName("root"), root);
}

TEST_F(LayoutTest, OpacityCascadesThroughTheTree) {
    Widget* root = read();
    Widget* middle = root->findByName("middle");
    Widget* go = root->findByName("go");
    middle->setOpacity(100);
    go->setOpacity(255);
    EXPECT_EQ(go->getDisplayedOpacity(), 100);
}

class LayoutAnimationTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        scene = Scene::create();
        h.engine.runWithScene(scene);
        root = read();
        scene->addChild(root);
        panel = root->findByName("panel");
    }
    test::Harness h;
    Scene* scene = nullptr;
    Widget* root = nullptr;
    Widget* panel = nullptr;
};

TEST_F(LayoutAnimationTest, PlaysKeysAtSixtyFramesASecondAndEndsByItself) {
    ui::AnimationHandle handle = LayoutReader::playAnimation("test.ExportJson", "slide", root);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle.isPlaying());
    // The first key shows at once.
    EXPECT_EQ(panel->getPosition(), Vec2(0, 100));
    EXPECT_EQ(panel->getOpacity(), 0);
    h.frames(15);
    EXPECT_NEAR(panel->getPositionY(), -100, 0.5);
    EXPECT_NEAR(panel->getOpacity(), 128, 1);
    EXPECT_FLOAT_EQ(panel->getScaleX(), 1);  // held at its only key
    h.frames(45);
    EXPECT_FALSE(handle.isPlaying());
    EXPECT_EQ(panel->getPosition(), Vec2(0, -300));
    EXPECT_EQ(panel->getOpacity(), 255);
    EXPECT_FLOAT_EQ(panel->getRotation(), 90);
    EXPECT_FLOAT_EQ(LayoutReader::animationDuration("test.ExportJson", "slide"), 1.0f);
}

TEST_F(LayoutAnimationTest, WithLessMotionWhatMovesStandsAtItsLastKeyAndFadesInOverAFifthOfASecond) {
    h.engine.setReducedMotion(true);
    ui::AnimationHandle handle = LayoutReader::playAnimation("test.ExportJson", "slide", root);
    EXPECT_EQ(panel->getPosition(), Vec2(0, -300));
    EXPECT_FLOAT_EQ(panel->getRotation(), 90);
    EXPECT_EQ(panel->getOpacity(), 0);
    h.frames(6);
    EXPECT_EQ(panel->getPosition(), Vec2(0, -300));
    EXPECT_NEAR(panel->getOpacity(), 128, 1);
    h.frames(6);
    EXPECT_EQ(panel->getOpacity(), 255);
    // It takes as long as the full animation: what waits for its end waits no longer.
    h.frames(47);
    EXPECT_TRUE(handle.isPlaying());
    h.frames(1);
    EXPECT_FALSE(handle.isPlaying());
    EXPECT_EQ(panel->getPosition(), Vec2(0, -300));
    h.engine.setReducedMotion(false);
}

TEST_F(LayoutAnimationTest, StoppingThroughTheHandleFreezesTheWidgets) {
    ui::AnimationHandle handle = LayoutReader::playAnimation("test.ExportJson", "slide", root);
    h.frames(10);
    handle.stop();
    EXPECT_FALSE(handle.isPlaying());
    Vec2 frozen = panel->getPosition();
    h.frames(60);
    EXPECT_EQ(panel->getPosition(), frozen);
    handle.stop();  // a second stop does nothing
    EXPECT_EQ(root->getNumberOfRunningActions(), 0);
}

TEST_F(LayoutAnimationTest, AHandleOutlivesItsRoot) {
    ui::AnimationHandle handle = LayoutReader::playAnimation("test.ExportJson", "slide", root);
    root->removeFromParent();
    AutoreleasePool::drain();  // the root is gone
    EXPECT_FALSE(handle.isPlaying());
    handle.stop();
}

TEST_F(LayoutAnimationTest, PlayingAgainRestartsAndVisibilityJumps) {
    auto first = LayoutReader::playAnimation("test.ExportJson", "slide", root);
    h.frames(20);
    auto second = LayoutReader::playAnimation("test.ExportJson", "slide", root);
    EXPECT_FALSE(first.isPlaying());
    EXPECT_TRUE(second.isPlaying());
    EXPECT_EQ(panel->getPosition(), Vec2(0, 100));

    Widget* go = root->findByName("go");
    auto blink = LayoutReader::playAnimation("test.ExportJson", "blink", root);
    EXPECT_FALSE(go->isVisible());
    h.frames(9);
    EXPECT_FALSE(go->isVisible());
    h.frames(1);
    EXPECT_TRUE(go->isVisible());
}

TEST_F(LayoutAnimationTest, UnknownAnimationsAndFilesGiveAnEmptyHandle) {
    EXPECT_FALSE(LayoutReader::playAnimation("test.ExportJson", "nothing", root));
    EXPECT_FALSE(LayoutReader::playAnimation("missing.ExportJson", "slide", root));
    EXPECT_FALSE(LayoutReader::playAnimation("test.ExportJson", "slide", nullptr));
    EXPECT_EQ(LayoutReader::animationNames("test.ExportJson"), (std::vector<std::string>{"slide", "blink"}));
}

// --- buttons in the touch dispatch ---

const char* kButtons = R"({"format": 1, "root": {"type": "panel", "children": [
  {"type": "button", "name": "below", "position": [320, 500], "size": [200, 100]},
  {"type": "image", "name": "dialog", "image": "d.png", "position": [320, 800], "size": [400, 300], "z": 5,
   "touchEnabled": true, "children": [
     {"type": "button", "name": "inside", "position": [200, 150], "size": [100, 50]}]}]}})";

class ButtonTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        Scene* scene = Scene::create();
        h.engine.runWithScene(scene);
        root = read(kButtons);
        scene->addChild(root);
        for (const char* name : {"below", "inside"}) {
            Widget* w = root->findByName(name);
            w->addTouchEventListener([this, w](Widget* sender, TouchEventType type) {
                EXPECT_EQ(sender, w);
                events.emplace_back(sender->getName(), type);
            });
        }
    }
    test::Harness h;
    Widget* root = nullptr;
    std::vector<std::pair<std::string, TouchEventType>> events;
};

TEST_F(ButtonTest, ReportsBeganMovedAndEndedWithTheSender) {
    h.touchDown({330, 510});
    h.touchMove({340, 520});
    h.touchUp({340, 520});
    h.frames(1);
    using E = std::pair<std::string, TouchEventType>;
    EXPECT_EQ(events, (std::vector<E>{{"below", TouchEventType::Began}, {"below", TouchEventType::Moved},
                                      {"below", TouchEventType::Ended}}));
}

TEST_F(ButtonTest, ReleasedOutsideIsCancelled) {
    h.touchDown({320, 500});
    h.frames(1);
    EXPECT_TRUE(dynamic_cast<ui::Button*>(root->findByName("below"))->isHighlighted());
    h.touchUp({20, 20});
    h.frames(1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].second, TouchEventType::Cancelled);
    EXPECT_FALSE(dynamic_cast<ui::Button*>(root->findByName("below"))->isHighlighted());
}

TEST_F(ButtonTest, ADialogPanelSwallowsTouchesOverAButtonBeneath) {
    Widget* below = root->findByName("below");
    below->setPosition({320, 800});  // now under the dialog
    h.tap({200, 800});               // on the dialog, over the button, away from the dialog's own button
    h.frames(1);
    EXPECT_TRUE(events.empty());
    h.tap({320, 800});  // the dialog's own button is above the dialog
    h.frames(1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "inside");
    below->setPosition({320, 300});
    h.tap({320, 300});  // outside the dialog the button beneath is reached
    h.frames(1);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].first, "below");
}

TEST_F(ButtonTest, HiddenOrDisabledButtonsTakeNoTouch) {
    auto* below = dynamic_cast<ui::Button*>(root->findByName("below"));
    below->setVisible(false);
    h.tap({320, 500});
    h.frames(1);
    below->setVisible(true);
    below->setEnabled(false);
    h.tap({320, 500});
    h.frames(1);
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace gf
