// The screen in words: the board read top row first with each tile's colour, shape and group,
// and the touches the page's layer asks for landing where they should, or refused with a reason.
// (The buttons and dialogs, on the real content: tests/web/access.test.mjs.)
#include "runner/AccessibleScreen.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "game/modes/ClassicModeLayer.h"
#include "tests/support/BoardFixture.h"

namespace gf::test {
namespace {

using json = nlohmann::json;

json describe(BoardFixture& f) {
    return json::parse(desktop::accessibleScreen(f.h.engine, [](Vec2 p) { return p; }));
}

TEST(AccessibleScreen, TheBoardReadsTopRowFirstWithEachTilesColourShapeAndGroup) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    ASSERT_NE(layer, nullptr);
    // 14 rows of 12: these three lines are the bottom rows 12 to 14 as the player counts them.
    BoardFixture::setBoard(layer, {"0001", "1223", "3344"});
    f.h.seconds(0.2);
    const json screen = describe(f);
    ASSERT_EQ(screen["screen"], "classic");
    const json& cells = screen["board"]["cells"];
    ASSERT_EQ(cells.size(), 14u);
    ASSERT_EQ(cells[0].size(), 12u);
    struct Case {
        int row, col;  // counted from the top and the left, from 1
        const char* label;
    };
    const Case cases[] = {
        {1, 1, "row 1, column 1, empty"},
        {12, 1, "row 12, column 1, yellow circle, group of 3"},
        {12, 3, "row 12, column 3, yellow circle, group of 3"},
        {12, 4, "row 12, column 4, purple diamond, alone"},
        {13, 2, "row 13, column 2, blue square, group of 2"},
        {13, 4, "row 13, column 4, green triangle, alone"},
        {14, 1, "row 14, column 1, green triangle, group of 2"},
        {14, 4, "row 14, column 4, red heart, group of 2"},
        {14, 5, "row 14, column 5, empty"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cells[c.row - 1][c.col - 1]["label"], c.label) << "row " << c.row << ", column " << c.col;
    EXPECT_EQ(desktop::cellWords(3, 5, 5, 0), "row 3, column 5, stone");

    EXPECT_EQ(screen["figures"][0]["label"], "Score");
}

TEST(AccessibleScreen, ActionsTouchTheCellOrButtonNamedAndRefuseWhatCannotBeTouched) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    ASSERT_NE(layer, nullptr);
    BoardFixture::setBoard(layer, {"0001", "1223", "3344"});
    f.h.seconds(0.2);
    Engine& engine = f.h.engine;

    struct Refused {
        const char* action;
        const char* why;
    };
    const Refused refused[] = {
        {"cell 0 1", "no such cell"},
        {"cell 15 1", "no such cell"},
        {"cell 1 13", "no such cell"},
        {"press menu 0", "'menu' is not the layer on top"},
        {"tap 1 1", "not an action: tap 1 1"},
    };
    for (const Refused& r : refused) EXPECT_EQ(desktop::accessibleAct(engine, r.action), r.why) << r.action;

    // The yellow group, tapped as the layer asks (row 12 from the top is the board's row 2).
    ASSERT_EQ(desktop::accessibleAct(engine, "cell 12 2"), "");
    ASSERT_TRUE(f.h.until([&] { return layer->pendingArray.size() == 3 || BoardFixture::tileCount(layer) == 9; }, 5));

    // Once the burst has settled, the board takes touches again.
    ASSERT_TRUE(f.h.until([&] { return describe(f)["board"]["canTap"] == true && describe(f)["board"]["busy"] == false; }, 10));
}

}  // namespace
}  // namespace gf::test
