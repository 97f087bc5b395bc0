// The monkey's checks: each broken rule is reported with the seed that found it.
#include <gtest/gtest.h>

#include "desktop/Monkey.h"
#include "game/modes/ClassicModeLayer.h"
#include "tests/support/BoardFixture.h"

using namespace gf;
using namespace gf::desktop;

namespace {

TEST(Monkey, ABlackScreenIsAViolationReportedWithTheSeed) {
    test::Harness h;
    h.engine.runWithScene(Scene::create());
    MonkeyResult r = runMonkey(h.engine, 60, 42, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.violation.find("the screen stayed empty for 10 s"), std::string::npos) << r.violation;
    EXPECT_LT(r.gameSeconds, 11.0) << "the monkey stops at the first violation";
    std::string text = r.text(42);
    EXPECT_EQ(text.rfind("monkey: VIOLATION: ", 0), 0u) << text;
    EXPECT_NE(text.find("seed 42,"), std::string::npos) << text;
}

TEST(Monkey, AStoredRecordOfTheWrongSizeIsAViolation) {
    test::Harness h;
    h.engine.runWithScene(Scene::create());
    h.store.setBytes("mtdata", std::string(100, '\0'));
    MonkeyResult r = runMonkey(h.engine, 5, 3, &h.store);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.violation.find("stored boards of 100 bytes at game second 1"), std::string::npos) << r.violation;
}

TEST(Monkey, ABoardTileAwayFromItsCellIsAViolation) {
    test::BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    ASSERT_NE(layer, nullptr);
    MonkeyResult fine = runMonkey(f.h.engine, 5, 3, &f.h.store);
    EXPECT_TRUE(fine.ok) << fine.violation;

    TileSprite* tile = layer->elementAt(2, 3);
    ASSERT_NE(tile, nullptr);
    tile->setRow(7);
    MonkeyResult moved = runMonkey(f.h.engine, 5, 3, nullptr);
    EXPECT_FALSE(moved.ok);
    EXPECT_NE(moved.violation.find("the tile in cell (2, 3) believes it is in (7, 3)"), std::string::npos)
        << moved.violation;
}

}  // namespace
