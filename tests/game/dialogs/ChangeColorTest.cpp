// The colour picker of the third play item: where it opens, the refused same colour, the thrown
// ball and its payment on landing, closing without cost, one choice per opening.
#include <gtest/gtest.h>

#include <cmath>

#include "game/base/ScreenLayout.h"

#include "game/dialogs/ColourPickerDialog.h"
#include "tests/game/modes/CasualFixture.h"

namespace {

using gf::test::BoardFixture;
using gf::test::CasualFixture;

ColourPickerDialog* openPicker(LevelModeLayer* layer) {
    for (gf::Node* child : layer->getChildren())
        if (auto* p = dynamic_cast<ColourPickerDialog*>(child)) return p;
    return nullptr;
}

class ChangeColor : public testing::Test {
protected:
    void SetUp() override {
        if (!CasualFixture::contentBuilt()) GTEST_SKIP() << "the level mode's layouts are not in the build tree";
        f = std::make_unique<CasualFixture>();
        layer = f->startCasual();
        ASSERT_NE(layer, nullptr);
        // Column 0 red over yellow, the rest of the bottom rows in pairs.
        BoardFixture::setBoard(layer, {"4112233", "0112233"});
        Profile::setItemCount(3, 0);  // each use is paid by coins (a held picker would pay instead)
    }
    // Arms the colour picker and taps the tile at (row, col).
    ColourPickerDialog* open(int row, int col) {
        CasualFixture::press(CasualFixture::widget(layer, "item3btn"));
        EXPECT_EQ(layer->itemMode, 2);
        f->tapCell(layer, row, col);
        f->h.frames(1);
        return openPicker(layer);
    }
    gf::ui::Widget* egg(ColourPickerDialog* picker, int k) {
        return gf::ui::Widget::seekByName(picker->layoutRoot, "btnegg" + std::to_string(k));
    }

    std::unique_ptr<CasualFixture> f;
    LevelModeLayer* layer = nullptr;
};

TEST_F(ChangeColor, OpensAboveTheTileWithThePointerOverItInColumnsZeroAndNine) {
    BoardFixture::setBoard(layer, {"4........3", "0112233441"});
    const struct {
        int col;
        float x;
    } cases[] = {{0, 320 - 50}, {9, 320 + 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.col);
        TileSprite* tile = layer->elementAt(1, c.col);
        ColourPickerDialog* picker = open(1, c.col);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->getLocalZOrder(), 3000);
        EXPECT_EQ(picker->tile, tile);
        EXPECT_EQ(picker->owner, layer);
        EXPECT_EQ(picker->layoutPosition, gf::Vec2(c.x, tile->getPositionY() + 120));
        ASSERT_NE(picker->layoutRoot, nullptr);
        // At its place, moved across only as far as the screen's edges need.
        EXPECT_EQ(picker->layoutRoot->getPositionY(), picker->layoutPosition.y);
        const gf::Rect box = screen::shownBounds(picker->layoutRoot);
        EXPECT_GE(box.origin.x, 0);
        EXPECT_LE(box.origin.x + box.size.width, screen::canvas().width);
        EXPECT_TRUE(std::fabs(box.origin.x) < 10 || std::fabs(box.origin.x + box.size.width - screen::canvas().width) < 10 ||
                    picker->layoutRoot->getPositionX() == picker->layoutPosition.x);
        ASSERT_NE(picker->pointer, nullptr);
        EXPECT_FLOAT_EQ(picker->pointer->getWorldPosition().x, BoardFixture::cellPoint(layer, 1, c.col).x);
        EXPECT_EQ(tile->getLocalZOrder(), 5000);
        EXPECT_EQ(layer->itemMode, 2);  // armed while the dialog is open; no hint starts meanwhile
        f->h.seconds(6);
        EXPECT_TRUE(layer->tipsArray.empty());
        CasualFixture::press(gf::ui::Widget::seekByName(picker->layoutRoot, "btnclose"));
        f->h.frames(1);
    }
}

TEST_F(ChangeColor, TheTilesOwnColourIsRefusedWithANoticeAndCostsNothing) {
    TileSprite* red = layer->elementAt(1, 0);
    ASSERT_EQ(red->getImgIndex(), 4);
    ColourPickerDialog* picker = open(1, 0);
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->notice, nullptr);
    EXPECT_EQ(picker->notice->getOpacity(), 0);
    CasualFixture::press(egg(picker, 5));  // red
    f->h.seconds(0.2);
    EXPECT_GT(picker->notice->getOpacity(), 200);
    f->h.seconds(0.5);
    EXPECT_EQ(picker->notice->getOpacity(), 0);
    EXPECT_EQ(openPicker(layer), picker);  // still open
    EXPECT_FALSE(picker->choiceMade);
    EXPECT_EQ(Profile::playerData.coins, 500);
    EXPECT_EQ(layer->elementAt(1, 0), red);
}

TEST_F(ChangeColor, TheChosenColourIsPaidWhenTheBallLandsAndOnlyOneChoiceCounts) {
    ColourPickerDialog* picker = open(1, 0);
    ASSERT_NE(picker, nullptr);
    // A real tap on the yellow button (the buttons take touches through the dialog), then
    // a press on green while the ball flies.
    f->h.tap(egg(picker, 1)->getWorldPosition());
    f->h.frames(1);
    ASSERT_TRUE(picker->choiceMade);
    CasualFixture::press(egg(picker, 4));
    f->h.seconds(0.4);
    EXPECT_EQ(Profile::playerData.coins, 500);  // the ball is still on its way
    EXPECT_EQ(layer->elementAt(1, 0)->getImgIndex(), 4);
    f->h.seconds(0.1);
    EXPECT_EQ(Profile::playerData.coins, 400);
    EXPECT_EQ(BoardFixture::picture(layer), (std::vector<std::string>{"0112233", "0112233"}));
    EXPECT_EQ(openPicker(layer), nullptr);
    EXPECT_EQ(layer->itemMode, 0);
    EXPECT_EQ(layer->item(3).button->getNumberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(layer->item(3).button->getScale(), 1.0f);
    EXPECT_EQ(f->h.audio.countEffect("item3.mp3"), 1);
    bool burst = false;  // the effect over the picked tile
    for (gf::Node* child : layer->getChildren())
        if (auto* a = dynamic_cast<gf::Armature*>(child)) burst = burst || a->getArmatureName() == "daoju_huojian_3_1";
    EXPECT_TRUE(burst);
    f->h.seconds(1);
    EXPECT_EQ(Profile::playerData.coins, 400);
}

TEST_F(ChangeColor, ClosingCostsNothingChangesNothingAndPutsTheItemDown) {
    TileSprite* red = layer->elementAt(1, 0);
    ColourPickerDialog* picker = open(1, 0);
    ASSERT_NE(picker, nullptr);
    // While the dialog is open the board takes no touch.
    f->tapCell(layer, 0, 1);
    f->h.seconds(0.5);
    EXPECT_EQ(BoardFixture::picture(layer), (std::vector<std::string>{"4112233", "0112233"}));

    f->h.audio.clear();
    CasualFixture::press(gf::ui::Widget::seekByName(picker->layoutRoot, "btnclose"));
    f->h.frames(1);
    EXPECT_EQ(openPicker(layer), nullptr);
    EXPECT_EQ(f->h.audio.countEffect("plinkett_click2.mp3"), 1);
    EXPECT_EQ(Profile::playerData.coins, 500);
    EXPECT_EQ(layer->itemMode, 0);
    EXPECT_EQ(layer->item(3).button->getNumberOfRunningActions(), 0);
    EXPECT_EQ(red->getLocalZOrder(), 0);
    EXPECT_EQ(layer->elementAt(1, 0), red);
    f->tapCell(layer, 0, 1);  // play goes on
    f->h.seconds(0.5);
    EXPECT_EQ(BoardFixture::tileCount(layer), 10);  // the four purple tiles
}

TEST_F(ChangeColor, ATileThatLeftTheBoardBeforeTheBallLandsIsNeitherReplacedNorPaid) {
    TileSprite* red = layer->elementAt(1, 0);
    ColourPickerDialog* picker = open(1, 0);
    ASSERT_NE(picker, nullptr);
    CasualFixture::press(egg(picker, 2));
    layer->explodeElement(red, 0);  // it bursts while the ball flies
    f->h.seconds(0.6);
    EXPECT_EQ(openPicker(layer), nullptr);
    EXPECT_EQ(Profile::playerData.coins, 500);
    EXPECT_EQ(layer->itemMode, 0);
    EXPECT_EQ(BoardFixture::tileCount(layer), 13);
}

}  // namespace
