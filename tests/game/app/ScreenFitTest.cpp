// Every screen fits the window: for window shapes from 1:2 to 2:1 (and the smallest window), each
// widget of the menu, the three modes and the dialogs lies wholly inside the canvas the game laid
// out for that shape, clear of its edges. Widgets parked wholly outside (a panel waiting to slide in) and backdrops
// larger than the canvas are not panels on the screen and are passed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "game/dialogs/CommonSure.h"
#include "game/dialogs/GameDailyBonusLayer.h"
#include "game/dialogs/GamePauseLayer.h"
#include "game/dialogs/GameProgressTipsLayer.h"
#include "game/modes/GameLayer_Casual.h"
#include "tests/game/classic/ModeFixture.h"

namespace gf::test {
namespace {

struct Box {
    float left, bottom, right, top;
};

Box worldBox(const Node* node) {
    const Size size = node->getContentSize();
    const Affine world = node->nodeToWorldTransform();
    if (node->getRotation() != 0) {
        // A spinning shine: what shows of it is the circle inside its square.
        const Vec2 centre = world.apply({size.width / 2, size.height / 2});
        const Vec2 side = world.apply({size.width / 2 + std::min(size.width, size.height) / 2, size.height / 2});
        const float r = (side - centre).length();
        return {centre.x - r, centre.y - r, centre.x + r, centre.y + r};
    }
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    for (Vec2 corner : {Vec2(0, 0), Vec2(size.width, 0), Vec2(0, size.height), Vec2(size.width, size.height)}) {
        const Vec2 p = world.apply(corner);
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.bottom = std::min(box.bottom, p.y);
        box.top = std::max(box.top, p.y);
    }
    return box;
}

bool shown(const Node* node) {
    for (const Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// The names (with their boxes) of the widgets under `root` that cross the canvas's edges.
std::string widgetsCrossingTheEdges(Node* root, Size canvas) {
    std::ostringstream out;
    // A widget touching an edge reads as cut off: keep this much room.
    constexpr float kMargin = 4.0f;
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        for (Node* child : node->getChildren()) stack.push_back(child);
        auto* widget = dynamic_cast<ui::Widget*>(node);
        if (!widget || !shown(widget) || widget->getDisplayedOpacity() == 0) continue;
        const Size size = widget->getContentSize();
        if (size.width <= 0 || size.height <= 0) continue;
        const Box b = worldBox(widget);
        if (b.right - b.left > canvas.width || b.top - b.bottom > canvas.height) continue;  // a backdrop
        const bool outside = b.right <= 0 || b.left >= canvas.width || b.top <= 0 || b.bottom >= canvas.height;
        if (outside) continue;  // parked off the screen until it slides in
        if (b.left < kMargin || b.bottom < kMargin || b.right > canvas.width - kMargin || b.top > canvas.height - kMargin)
            out << " \"" << widget->getName() << "\" [" << b.left << ", " << b.bottom << " .. " << b.right << ", "
                << b.top << "]";
    }
    return out.str();
}

class ScreenFitTest : public ModeTest, public ::testing::WithParamInterface<Size> {
protected:
    void SetUp() override {
        h.engine.getView().setFrameSize(GetParam());  // before the launch fixes the canvas
        ModeTest::SetUp();
    }
    void expectFits(const char* screen) {
        SCOPED_TRACE(screen);
        ASSERT_NE(h.scene(), nullptr);
        EXPECT_EQ(widgetsCrossingTheEdges(h.scene(), h.engine.getView().getWinSize()), "");
    }
};

TEST_P(ScreenFitTest, EveryScreenLiesInsideTheWindow) {
    if (!haveContent({"playscene.ExportJson", "pause.ExportJson", "dailybonus.ExportJson", "rate.ExportJson",
                      "progresstips.ExportJson"}))
        GTEST_SKIP() << "the layouts are not built yet";
    LoginLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    expectFits("menu");

    GameDailyBonusLayer* bonus = GameDailyBonusLayer::create();
    menu->addChild(bonus, 100);
    h.seconds(1.5);  // its entry animation
    expectFits("daily bonus");
    bonus->removeFromParent();

    GameManage::setCurLevel(3);
    GameManage::playerMatrixData.casualMatrix[12] = 1;
    GameManage::saveData();
    setModeLayerFactoryForTests(kModeCasual, nullptr);
    tapWidget(h.scene(), "btncasual");
    h.seconds(0.5);
    ASSERT_NE(find<GameProgressTipsLayer>(), nullptr);
    expectFits("progress prompt");

    openClassic();
    expectFits("classic");
    openSurvive();
    expectFits("survival");

    // The saved board of one tile ends its level at once: the level-end panel comes down.
    GameManage::matrixProgressValid = true;
    h.engine.replaceScene(GameLayer_Casual::createScene());
    h.frames(1);
    GameLayer_Casual* level = find<GameLayer_Casual>();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(h.until([level] { return gamestate::isEnding(level->gameState); }, 8));
    h.seconds(2.5);
    expectFits("level end");

    GameManage::resetMatrixData();
    GameManage::matrixProgressValid = false;
    h.engine.replaceScene(GameLayer_Casual::createScene());
    h.frames(1);
    level = find<GameLayer_Casual>();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(h.until([level] { return level->gameState == 0; }, 8)) << "state " << level->gameState;
    expectFits("level mode");
    // The item bar stands under the board's middle, not at the left edge.
    ui::Widget* middleItem = ui::Widget::seekByName(level->layoutRoot, "item2btn");
    ASSERT_NE(middleItem, nullptr);
    EXPECT_NEAR(middleItem->getWorldPosition().x, h.engine.getView().getWinSize().width / 2, 0.5f);
    tapWidget(h.scene(), "btnpause");
    h.seconds(0.6);
    ASSERT_NE(find<GamePauseLayer>(), nullptr);
    expectFits("pause");

    Scene* result = GameJieSuanLayer::show(kModeClassic, 123456);
    h.frames(1);
    settle();
    ASSERT_EQ(h.scene(), result);
    expectFits("result");
    CommonSure* prompt = CommonSure::create();
    prompt->InitMenu(0);
    result->addChild(prompt, 3005);
    settle();
    expectFits("rating prompt");
}

std::string frameName(const ::testing::TestParamInfo<Size>& info) {
    return std::to_string(static_cast<int>(info.param.width)) + "x" + std::to_string(static_cast<int>(info.param.height));
}

// 1:2 to 2:1, the desktop default, phones, tablets, the smallest window and a full screen.
INSTANTIATE_TEST_SUITE_P(Windows, ScreenFitTest,
                         ::testing::Values(Size{360, 720}, Size{450, 800}, Size{270, 360}, Size{384, 512},
                                           Size{500, 700}, Size{600, 600}, Size{800, 600}, Size{1024, 600},
                                           Size{1200, 600}, Size{1280, 1024}, Size{1920, 1080}),
                         frameName);

}  // namespace
}  // namespace gf::test
