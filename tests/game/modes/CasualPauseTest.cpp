// The pause panel over a level: its touch-mode switch decides how the next tap on the board acts.
#include <gtest/gtest.h>

#include "game/dialogs/PauseDialog.h"
#include "tests/game/StateFixture.h"
#include "tests/game/modes/CasualFixture.h"

namespace gf::test {
namespace {

TEST(CasualPause, TheTouchModeSwitchedInThePanelGovernsTheNextTapAndIsSaved) {
    GF_REQUIRE_CASUAL_CONTENT();
    CasualFixture f;
    Profile::setClickPattern(1);  // one tap bursts
    LevelModeLayer* layer = f.startAt(1, 0);
    ASSERT_NE(layer, nullptr);
    // A pair of 0s at the bottom left; nothing else touches it.
    CasualFixture::setBoard(layer, {"1212121212", "0312121212", "0121212121"});

    CasualFixture::press(CasualFixture::widget(layer, "btnpause"));
    f.h.frames(2);
    ui::Widget* panel = nullptr;
    for (gf::Node* child : layer->getChildren())
        if (auto* p = dynamic_cast<PauseDialog*>(child)) panel = ui::Widget::seekByName(p, "btnclick");
    ASSERT_NE(panel, nullptr) << "the pause panel with its touch-mode button";
    CasualFixture::press(panel);
    EXPECT_EQ(Profile::getClickPattern(), 0);
    EXPECT_EQ(storedProfile(f.h.store).clickPattern, 0) << "the new touch mode is in the store at once";
    gf::Node* pauseLayer = panel;
    while (pauseLayer && !dynamic_cast<PauseDialog*>(pauseLayer)) pauseLayer = pauseLayer->getParent();
    CasualFixture::press(ui::Widget::seekByName(pauseLayer, "btncontinue"));
    f.h.frames(2);

    // Two-tap mode now: the first tap only selects the pair.
    f.tapCell(layer, 0, 0);
    f.h.frames(2);
    EXPECT_EQ(layer->pendingArray.size(), 2u);
    EXPECT_EQ(CasualFixture::tileCount(layer), 30);
    // The second tap on it bursts it.
    f.tapCell(layer, 0, 0);
    f.h.seconds(1);
    EXPECT_TRUE(layer->pendingArray.empty());
    EXPECT_EQ(CasualFixture::tileCount(layer), 28);
}

}  // namespace
}  // namespace gf::test
