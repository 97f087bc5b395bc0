// Every screen fits every window and phone: for the shapes players have (tall phones, phones held
// sideways, tablets, desktops, the smallest window), each widget of the menu, the three modes and
// the dialogs lies wholly inside the canvas the game laid out for that shape, clear of its edges
// (widgets parked wholly outside, a panel waiting to slide in, and backdrops larger than the
// canvas are passed over); every control is inside the canvas, at least 44 CSS pixels across,
// overlaps no other control of its screen or dialog and, on a mode's screen, lies outside the
// board; the board's cells are at least 24 CSS pixels and a tap just inside each of its corners
// reaches that corner's cell; the background covers the whole canvas. A frame of the table is
// CSS pixels, so the view's scale is CSS pixels per design unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/core/Sprite.h"
#include "game/dialogs/ColourPickerDialog.h"
#include "game/dialogs/ConfirmDialog.h"
#include "game/dialogs/DealDialog.h"
#include "game/dialogs/HelpDialog.h"
#include "game/dialogs/ScoresDialog.h"
#include "game/dialogs/ModalDialog.h"
#include "game/dialogs/DailyBonusDialog.h"
#include "game/dialogs/PauseDialog.h"
#include "game/dialogs/ContinueLevelDialog.h"
#include "game/modes/LevelModeLayer.h"
#include "tests/game/modes/ModeFixture.h"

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

bool overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// The dialog a node belongs to, or null for the screen's own.
const Node* ownerDialog(const Node* node) {
    for (const Node* n = node; n; n = n->getParent())
        if (dynamic_cast<const ModalDialog*>(n)) return n;
    return nullptr;
}

// What is wrong with the controls (visible buttons) under `root` on a canvas shown at `cssPerUnit`
// CSS pixels a design unit: outside the canvas, smaller than 44 CSS pixels, over another control
// of the same screen or dialog, or (a screen's own) over the board `board` (world box; empty
// when no board shows).
std::string controlFaults(Node* root, Size canvas, float cssPerUnit, Box board, bool sizes) {
    std::ostringstream out;
    struct Control {
        const ui::Widget* widget;
        Box box;
        const Node* owner;
    };
    std::vector<Control> controls;
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        for (Node* child : node->getChildren()) stack.push_back(child);
        auto* button = dynamic_cast<ui::Button*>(node);
        if (!button || !shown(button) || button->getDisplayedOpacity() == 0) continue;
        const Box b = worldBox(button);
        if (b.right - b.left <= 0 || b.top - b.bottom <= 0) continue;
        controls.push_back({button, b, ownerDialog(button)});
    }
    constexpr float kSlack = 0.01f;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        const std::string name = "\"" + c.widget->getName() + "\"";
        if (c.box.left < -kSlack || c.box.bottom < -kSlack || c.box.right > canvas.width + kSlack ||
            c.box.top > canvas.height + kSlack)
            out << " " << name << " leaves the canvas";
        const float across = std::min(c.box.right - c.box.left, c.box.top - c.box.bottom) * cssPerUnit;
        if (sizes && across < 44.0f) out << " " << name << " is " << across << " CSS px";
        if (!c.owner && board.right > board.left && overlap(c.box, board)) out << " " << name << " lies over the board";
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            if (controls[j].owner == c.owner && overlap(c.box, controls[j].box))
                out << " " << name << " overlaps \"" << controls[j].widget->getName() << "\"";
    }
    return out.str();
}

// Whether a sprite of the tree under `root` (the background) covers the whole canvas.
bool backgroundCovers(Node* root, Size canvas) {
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        for (Node* child : node->getChildren()) stack.push_back(child);
        if (!dynamic_cast<Sprite*>(node) || !shown(node)) continue;
        const Box b = worldBox(node);
        if (b.left <= 0.01f && b.bottom <= 0.01f && b.right >= canvas.width - 0.01f && b.top >= canvas.height - 0.01f)
            return true;
    }
    return false;
}

// The checks of a screen, on a frame set before the launch.
class FitChecks : public ModeTest {
protected:
    void startOn(Size frame) {
        frame_ = frame;
        h.engine.getView().setFrameSize(frame);  // before the launch fixes the canvas
        ModeTest::SetUp();
    }
    void expectFits(const char* screen) {
        SCOPED_TRACE(screen);
        ASSERT_NE(h.scene(), nullptr);
        const Size canvas = h.engine.getView().getWinSize();
        EXPECT_EQ(widgetsCrossingTheEdges(h.scene(), canvas), "");
        Box board{0, 0, 0, 0};
        if (BoardLayer* layer = find<BoardLayer>()) {
            const Vec2 low = layer->convertToWorldSpace({layer->touchRect[0], layer->touchRect[1]});
            const Vec2 high = layer->convertToWorldSpace({layer->touchRect[2], layer->touchRect[3]});
            board = {low.x, low.y, high.x, high.y};
            if (fingerSized()) {
                EXPECT_GE(layer->params.pitch * h.engine.getView().getScale(), 24.0f) << "cells in CSS px";
            }
        }
        EXPECT_EQ(controlFaults(h.scene(), canvas, h.engine.getView().getScale(), board, fingerSized()), "");
        EXPECT_TRUE(backgroundCovers(h.scene(), canvas));
    }
    // Whether controls and cells must be big enough for a finger: on the shapes players have (the
    // first table below).
    bool fingerSized() const {
        const Size players[] = {{360, 800}, {390, 844}, {412, 915}, {320, 568}, {768, 1024},
                                {1024, 768}, {844, 390}, {1920, 1080}, {1200, 500}, {384, 512}};
        return std::find(std::begin(players), std::end(players), frame_) != std::end(players);
    }
    Size frame_;
    // A tap just inside each corner of the board reaches that corner's cell.
    void expectCornersReachTheirCells(BoardLayer* layer) {
        ASSERT_NE(layer, nullptr);
        const int top = layer->rowCount - 1, right = layer->colCount - 1;
        // No two neighbours alike but one pair in the middle: a tap on a corner bursts nothing
        // and the game goes on.
        std::vector<std::int32_t> kinds;
        for (int r = 0; r <= top; ++r)
            for (int c = 0; c <= right; ++c) kinds.push_back((r + 2 * c) % 5);
        kinds[static_cast<std::size_t>(5 * layer->colCount + 6)] = kinds[static_cast<std::size_t>(5 * layer->colCount + 5)];
        layer->layBoard(kinds.data(), static_cast<int>(kinds.size()));
        constexpr float kIn = 1.0f;
        struct Corner {
            int row, col;
            Vec2 point;  // in the board's space
        };
        const float* r = layer->touchRect;
        const Corner corners[] = {{0, 0, {r[0] + kIn, r[1] + kIn}},
                                  {0, right, {r[2] - kIn, r[1] + kIn}},
                                  {top, 0, {r[0] + kIn, r[3] - kIn}},
                                  {top, right, {r[2] - kIn, r[3] - kIn}}};
        for (const Corner& c : corners) {
            SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
            layer->touchedElement = nullptr;
            h.tap(layer->convertToWorldSpace(c.point));
            h.frames(1);
            ASSERT_NE(layer->elementAt(c.row, c.col), nullptr);
            EXPECT_EQ(layer->touchedElement, layer->elementAt(c.row, c.col));
        }
    }
};

class ScreenFitTest : public FitChecks, public ::testing::WithParamInterface<Size> {
protected:
    void SetUp() override { startOn(GetParam()); }
};

TEST_P(ScreenFitTest, EveryScreenLiesInsideTheWindow) {
    if (!haveContent({"playscene.ExportJson", "pause.ExportJson", "dailybonus.ExportJson", "rate.ExportJson",
                      "progresstips.ExportJson"}))
        GTEST_SKIP() << "the layouts are not built yet";
    MainMenuLayer* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    expectFits("menu");

    DailyBonusDialog* bonus = DailyBonusDialog::create();
    menu->addChild(bonus, 100);
    h.seconds(1.5);  // its entry animation
    expectFits("daily bonus");
    bonus->removeFromParent();

    Profile::setCurLevel(3);
    Profile::playerMatrixData.casualMatrix[12] = 1;
    Profile::saveData();
    setModeLayerFactoryForTests(kModeCasual, nullptr);
    tapWidget(h.scene(), "btncasual");
    h.seconds(0.5);
    ASSERT_NE(find<ContinueLevelDialog>(), nullptr);
    expectFits("progress prompt");

    HelpDialog::open(h.scene(), HelpDialog::kRules);
    settle();
    expectFits("help");
    find<HelpDialog>()->removeFromParent();
    ScoresDialog::open(h.scene(), kModeClassic);
    settle();
    expectFits("high scores");
    find<ScoresDialog>()->removeFromParent();

    ClassicModeLayer* classic = openClassic();
    expectFits("classic");
    expectCornersReachTheirCells(classic);
    DealDialog::open(classic, classic->deal().number(), 0, [](std::uint32_t) {});  // COPY shows
    settle();
    expectFits("deal");
    find<DealDialog>()->removeFromParent();
    expectCornersReachTheirCells(openSurvive());
    expectFits("survival");

    // The saved board of one tile ends its level at once: the level-end panel comes down.
    Profile::matrixProgressValid = true;
    h.engine.replaceScene(LevelModeLayer::createScene());
    h.frames(1);
    LevelModeLayer* level = find<LevelModeLayer>();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(h.until([level] { return gamestate::isEnding(level->gameState); }, 8));
    h.seconds(2.5);
    expectFits("level end");

    Profile::resetMatrixData();
    Profile::matrixProgressValid = false;
    h.engine.replaceScene(LevelModeLayer::createScene());
    h.frames(1);
    level = find<LevelModeLayer>();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(h.until([level] { return level->gameState == 0; }, 8)) << "state " << level->gameState;
    expectFits("level mode");
    expectCornersReachTheirCells(level);
    // The colour picker over a tile of each top corner stays on the screen.
    for (int col : {0, level->colCount - 1}) {
        SCOPED_TRACE(col);
        tapWidget(h.scene(), "item3btn");
        h.tap(level->convertToWorldSpace(level->positionOfElement(level->rowCount - 1, col)));
        settle();
        ASSERT_NE(find<ColourPickerDialog>(), nullptr);
        expectFits("colour picker");
        tapWidget(h.scene(), "btnclose");
        settle();
    }
    // The item bar stands in the middle of its strip (portrait: of the screen), not at an edge.
    ui::Widget* middleItem = ui::Widget::seekByName(level->layoutRoot, "item2btn");
    ASSERT_NE(middleItem, nullptr);
    EXPECT_NEAR(middleItem->getWorldPosition().x, level->arrangement.barBottom.x, 0.5f);
    tapWidget(h.scene(), "btnpause");
    h.seconds(0.6);
    ASSERT_NE(find<PauseDialog>(), nullptr);
    expectFits("pause");

    Scene* result = ResultDialog::show(kModeClassic, 123456);
    h.frames(1);
    settle();
    ASSERT_EQ(h.scene(), result);
    expectFits("result");
    ConfirmDialog* prompt = ConfirmDialog::create();
    prompt->InitMenu(0);
    result->addChild(prompt, 3005);
    settle();
    expectFits("rating prompt");
}

// A phone turned in play: the screen is laid out again for the new canvas, and the board, its
// tiles, the selected group and an open dialog stay as they were; the board still takes taps.
class TurnTest : public FitChecks {
protected:
    void SetUp() override { startOn({390, 844}); }
};

TEST_F(TurnTest, TurningAPhoneInPlayKeepsTheBoardTheSelectionAndTheDialog) {
    if (!haveContent({"playscene_classic.ExportJson", "deal.ExportJson"})) GTEST_SKIP() << "the layouts are not built yet";
    Profile::setClickPattern(0);  // select, then burst
    ClassicModeLayer* layer = openClassic();
    ASSERT_NE(layer, nullptr);
    BoardFixture::setBoard(layer, {"00", "02"});
    tapCell(layer, 0, 0, 1);
    ASSERT_EQ(layer->pendingArray.size(), 3u);
    const std::vector<TileSprite*> tiles = layer->matrix;
    DealDialog::open(layer, 0, 0, [](std::uint32_t) {});
    settle();

    for (Size frame : {Size{844, 390}, Size{390, 844}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(frame.width)) + "x" + std::to_string(static_cast<int>(frame.height)));
        frame_ = frame;
        h.engine.getView().setFrameSize(frame);
        h.frames(1);
        const Size canvas = h.engine.getView().getWinSize();
        EXPECT_EQ(screen::isLandscape(canvas), frame.width > frame.height);
        EXPECT_EQ(layer->matrix, tiles);
        EXPECT_EQ(layer->pendingArray.size(), 3u);
        ASSERT_NE(find<DealDialog>(), nullptr);
        expectFits("turned, with the deal dialog");
        // Every tile stands where its cell now is on the canvas.
        const gf::Vec2 cell = layer->convertToWorldSpace(layer->positionOfElement(0, 0));
        const gf::Vec2 tile = layer->elementAt(0, 0)->getParent()->convertToWorldSpace(layer->elementAt(0, 0)->getPosition());
        EXPECT_NEAR(cell.x, tile.x, 0.01);
        EXPECT_NEAR(cell.y, tile.y, 0.01);
    }
    find<DealDialog>()->removeFromParent();
    expectFits("turned back");
    // A tap on the selected group where it now stands bursts it.
    tapCell(layer, 1, 1, 1);
    EXPECT_TRUE(h.until([layer] { return layer->pendingArray.empty() && layer->elementAt(1, 1) == nullptr; }, 2));
}

std::string frameName(const ::testing::TestParamInfo<Size>& info) {
    return std::to_string(static_cast<int>(info.param.width)) + "x" + std::to_string(static_cast<int>(info.param.height));
}

// The commonest phones upright (360 × 800, 390 × 844, 412 × 915) and a small one (320 × 568),
// a tablet both ways (768 × 1024, 1024 × 768), a phone held sideways (844 × 390), a 16:9 desktop,
// a short wide window (1200 × 500) and the old default window (384 × 512).
INSTANTIATE_TEST_SUITE_P(Screens, ScreenFitTest,
                         ::testing::Values(Size{360, 800}, Size{390, 844}, Size{412, 915}, Size{320, 568},
                                           Size{768, 1024}, Size{1024, 768}, Size{844, 390}, Size{1920, 1080},
                                           Size{1200, 500}, Size{384, 512}),
                         frameName);
// Shapes from 1:2 to 2:1, the smallest window and a large one: everything fits there too (the
// smallest window is below the sizes a finger needs, so sizes are held to the shapes above).
INSTANTIATE_TEST_SUITE_P(Windows, ScreenFitTest,
                         ::testing::Values(Size{360, 720}, Size{450, 800}, Size{270, 360}, Size{500, 700},
                                           Size{600, 600}, Size{800, 600}, Size{1024, 600}, Size{1200, 600},
                                           Size{1280, 1024}),
                         frameName);

}  // namespace
}  // namespace gf::test
