// VisibleRect and StringConverter.
#include <climits>
#include <gtest/gtest.h>

#include "game/base/StringConverter.h"
#include "tests/game/StateFixture.h"

namespace gf::test {
namespace {

class VisibleRectTest : public ::testing::Test {
protected:
    VisibleRectTest() { resetGameState(); }
    ~VisibleRectTest() override { resetGameState(); }
};

TEST_F(VisibleRectTest, SizeIsZeroUntilReadThenAnchorsFollowTheVisibleArea) {
    Harness h({720, 1280});  // 9:16 under the fixed-height policy: 639 × 1136 visible
    EXPECT_EQ(VisibleRect::getWinWidth(), 0.0f);
    EXPECT_EQ(VisibleRect::getWinHeight(), 0.0f);

    struct Anchor {
        const char* name;
        Vec2 (*at)();
        float fx, fy;
    };
    const Anchor anchors[] = {
        {"left", &VisibleRect::left, 0, 0.5f},          {"right", &VisibleRect::right, 1, 0.5f},
        {"top", &VisibleRect::top, 0.5f, 1},            {"bottom", &VisibleRect::bottom, 0.5f, 0},
        {"center", &VisibleRect::center, 0.5f, 0.5f},   {"leftTop", &VisibleRect::leftTop, 0, 1},
        {"rightTop", &VisibleRect::rightTop, 1, 1},     {"leftBottom", &VisibleRect::leftBottom, 0, 0},
        {"rightBottom", &VisibleRect::rightBottom, 1, 0},
    };
    for (const Anchor& a : anchors) {
        VisibleRect::s_visibleRect = {};
        Vec2 p = a.at();
        EXPECT_NEAR(p.x, 639.0f * a.fx, 0.01) << a.name;
        EXPECT_NEAR(p.y, 1136.0f * a.fy, 0.01) << a.name;
        EXPECT_NEAR(VisibleRect::getWinWidth(), 639.0f, 0.01) << a.name << " refreshes the cache";
    }
    // The size getters read the cache without refreshing it.
    h.engine.getView().setFrameSize({640, 1280});
    h.engine.getView().setDesignResolutionSize({640, 1136}, ResolutionPolicy::FixedWidth);
    EXPECT_NEAR(VisibleRect::getWinHeight(), 1136.0f, 0.01);
    EXPECT_EQ(VisibleRect::getVisibleRect(), Rect(0, 0, 640, 1280));
    EXPECT_EQ(VisibleRect::getWinHeight(), 1280.0f);
}

TEST_F(VisibleRectTest, PlayEffectSkipsEmptyNames) {
    Harness h;
    VisibleRect::playEffect("pop.mp3");
    VisibleRect::playEffect("");
    VisibleRect::playEffect(nullptr);
    ASSERT_EQ(h.audio.effects.size(), 1u);
    EXPECT_EQ(h.audio.effects[0].file, "pop.mp3");
    EXPECT_FALSE(h.audio.effects[0].loop);
    EXPECT_EQ(h.audio.effects[0].gain, 1.0f);
}

TEST(StringConverterTest, NumbersToText) {
    using S = StringConverter;
    EXPECT_EQ(S::toString(0, 0, ' ', std::ios::fmtflags(0)), "0");
    EXPECT_EQ(S::toString(12), "12");
    EXPECT_EQ(S::toString(-3), "-3");
    EXPECT_EQ(S::toString(42, 5, '0'), "00042");
    EXPECT_EQ(S::toString(42, 5, '.', std::ios::left), "42...");
    EXPECT_EQ(S::toString(255, 0, ' ', std::ios::showpos), "+255");
    EXPECT_EQ(S::toString(4000000000u), "4000000000");
#if LONG_MAX > INT_MAX  // where a long has 64 bits (not WebAssembly's 32)
    EXPECT_EQ(S::toString(-9000000000L), "-9000000000");
    EXPECT_EQ(S::toString(18000000000000000000UL), "18000000000000000000");
#endif
    EXPECT_EQ(S::toString(3.14159f, 3), "3.14");
    EXPECT_EQ(S::toString(2.5f, 2, 6, '*'), "***2.5");
    EXPECT_EQ(S::toString(1.5f, 2, 0, ' ', std::ios::fixed), "1.50");
    EXPECT_EQ(S::toString(true), "true");
    EXPECT_EQ(S::toString(false), "false");
    EXPECT_EQ(S::toString(true, true), "yes");
    EXPECT_EQ(S::toString(false, true), "no");
    EXPECT_EQ(S::toString(Rect(1, 2.5f, 3, 4)), "1.000000 2.500000 3.000000 4.000000");
    EXPECT_EQ(S::toString(Size(640, 1136)), "640.000000 1136.000000");
    EXPECT_EQ(S::toString(Vec2(-1, 0.25f)), "-1.000000 0.250000");
    EXPECT_EQ(S::toString(Color3B{255, 0, 17}), "255 0 17");
}

TEST(StringConverterTest, TextToNumbersFallsBackToTheDefault) {
    using S = StringConverter;
    EXPECT_EQ(S::parseInt("17", -1), 17);
    EXPECT_EQ(S::parseInt(" -8 rest", -1), -8);
    EXPECT_EQ(S::parseInt("abc", -1), -1);
    EXPECT_EQ(S::parseInt("", 5), 5);
    EXPECT_EQ(S::parseInt("99999999999", 5), 5) << "out of range fails the read";
    EXPECT_FLOAT_EQ(S::parseReal("2.75", 0), 2.75f);
    EXPECT_FLOAT_EQ(S::parseReal("x", 1.5f), 1.5f);
    EXPECT_EQ(S::parseUnsignedInt("4000000000", 1), 4000000000u);
    EXPECT_EQ(S::parseUnsignedInt("nope", 1), 1u);
    EXPECT_EQ(S::parseInt64("9000000000000", 0), 9000000000000LL);
#if LONG_MAX > INT_MAX  // where a long has 64 bits (not WebAssembly's 32)
    EXPECT_EQ(S::parseLong("-9000000000", 0), -9000000000L);
    EXPECT_EQ(S::parseUnsignedLong("18000000000000000000", 0), 18000000000000000000UL);
#else
    EXPECT_EQ(S::parseLong("-9000000000", 7), 7L) << "out of a 32-bit long's range fails the read";
#endif
    EXPECT_EQ(S::parseSizeT("12", 0), 12u);
    EXPECT_EQ(S::parseSizeT("", 3), 3u);
}

TEST(StringConverterTest, BoolsAreExactAndCaseSensitive) {
    struct Case {
        const char* text;
        bool defaultValue, expected;
    };
    const Case cases[] = {
        {"1", false, true},     {"yes", false, true},  {"true", false, true},  {"0", true, false},
        {"no", true, false},    {"false", true, false}, {"Yes", false, false}, {"TRUE", false, false},
        {"maybe", true, true},  {"", true, true},       {" 1", false, false},  {"1 ", true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(StringConverter::parseBool(c.text, c.defaultValue), c.expected) << c.text;
}

TEST(StringConverterTest, ScannedValuesLeaveUnreadFieldsAtZero) {
    using S = StringConverter;
    EXPECT_EQ(S::parseRect("1 2 3 4"), Rect(1, 2, 3, 4));
    EXPECT_EQ(S::parseRect("1.5 2"), Rect(1.5f, 2, 0, 0));
    EXPECT_EQ(S::parseRect("junk"), Rect());
    EXPECT_EQ(S::parsePoint("-3 4.5"), Vec2(-3, 4.5f));
    EXPECT_EQ(S::parsePoint("7"), Vec2(7, 0));
    EXPECT_EQ(S::parseSize("640 1136"), Size(640, 1136));
    EXPECT_EQ(S::parseSize(""), Size());
    EXPECT_EQ(S::parseColor3B("255 128 0"), (Color3B{255, 128, 0}));
    EXPECT_EQ(S::parseColor3B("256 -1 300"), (Color3B{0, 255, 44})) << "low 8 bits of each";
    EXPECT_EQ(S::parseColor3B("12"), (Color3B{12, 0, 0}));
    // A round trip through the text forms.
    Rect r(10, 20.5f, 30, 40);
    EXPECT_EQ(S::parseRect(S::toString(r)), r);
}

TEST(StringConverterTest, VectorsSplitAtTheirSeparatorsAndAppend) {
    struct Case {
        const char* text;
        void (*parse)(const std::string&, std::vector<unsigned int>&);
        std::vector<unsigned int> expected;
    };
    const Case cases[] = {
        {"", &StringConverter::parseVector, {0}},
        {"7", &StringConverter::parseVector, {7}},
        {"1_2,3", &StringConverter::parseVector, {1, 2, 3}},
        {"4,,5_", &StringConverter::parseVector, {4, 0, 5, 0}},
        {"1_x_3", &StringConverter::parseVectorForUnderline, {1, 0, 3}},
        {"8:9:10", &StringConverter::parseVectorForColon, {8, 9, 10}},
        {"8_9", &StringConverter::parseVectorForColon, {8}},
        {"1:2", &StringConverter::parseVectorForUnderline, {1}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned int> list;
        c.parse(c.text, list);
        EXPECT_EQ(list, c.expected) << '"' << c.text << '"';
    }
    std::vector<unsigned int> kept = {99};
    StringConverter::parseVector("1", kept);
    EXPECT_EQ(kept, (std::vector<unsigned int>{99, 1})) << "the list is not cleared first";
}

}  // namespace
}  // namespace gf::test
