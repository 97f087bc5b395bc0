// Deal ids as players share them: every written form reads back to the same deal, the one
// written form is canonical, and each kind of bad text is refused with a line that says why.
#include <gtest/gtest.h>

#include <set>

#include "rules/Deal.h"
#include "rules/DealId.h"

namespace {

using rules::DealId;
using rules::parseDealId;

TEST(DealId, WrittenFormsReadBackToTheirDeal) {
    struct Case {
        const char* text;
        std::uint32_t number;
        int rows, cols, colours;
        const char* canonical;
    };
    const Case cases[] = {
        {"1-123456789", 123456789, 14, 12, 5, "1-123456789"},
        {"123456789", 123456789, 14, 12, 5, "1-123456789"},  // a bare number is version 1, classic board
        {"1-1", 1, 14, 12, 5, "1-1"},
        {"1-999999999", 999999999, 14, 12, 5, "1-999999999"},
        {"1-000042", 42, 14, 12, 5, "1-42"},
        {"1-123-10x10-4", 123, 10, 10, 4, "1-123-10x10-4"},
        {"1-123-15x15-3", 123, 15, 15, 3, "1-123-15x15-3"},
        {"1-123-14x12-5", 123, 14, 12, 5, "1-123"},  // the classic board written out is the classic id
        {"1-7-2x2-2", 7, 2, 2, 2, "1-7-2x2-2"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseDealId(c.text);
        ASSERT_TRUE(parsed.id) << c.text << ": " << parsed.error;
        EXPECT_EQ(parsed.id->version, 1) << c.text;
        EXPECT_EQ(parsed.id->number, c.number) << c.text;
        EXPECT_EQ(parsed.id->rows, c.rows) << c.text;
        EXPECT_EQ(parsed.id->cols, c.cols) << c.text;
        EXPECT_EQ(parsed.id->colours, c.colours) << c.text;
        EXPECT_EQ(parsed.id->text(), c.canonical) << c.text;
        EXPECT_EQ(parseDealId(parsed.id->text()).id, parsed.id) << c.text;
    }
}

TEST(DealId, BadTextIsRefusedWithItsReason) {
    struct Case {
        const char* text;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"", "empty"},
        {"2-123", "version 2 is unknown"},
        {"0-123", "version 0 is unknown"},
        {"9999999999-1", "unknown"},
        {"1-0", "out of range"},
        {"0", "out of range"},
        {"1-1000000000", "out of range"},
        {"99999999999", "a deal id is"},  // eleven digits: no overflow into a small number
        {"1-18446744073709551617", "a deal id is"},
        {"-123", "a deal id is"},
        {"1--123", "a deal id is"},
        {"1-123-", "a deal id is"},
        {"1-12a", "a deal id is"},
        {" 1-123", "a deal id is"},
        {"1-123 ", "a deal id is"},
        {"1-123-14x12", "a deal id is"},
        {"1-123-14x12-5-", "a deal id is"},
        {"1-123-14*12-5", "a deal id is"},
        {"1-123-16x12-5", "not one this build can deal"},
        {"1-123-14x1-5", "not one this build can deal"},
        {"1-123-14x12-6", "6 colours"},
        {"1-123-14x12-1", "1 colours"},
        {"1-123-0x0-5", "not one this build can deal"},
        {"1-\xd9\xa1\xd9\xa2", "a deal id is"},  // Arabic-Indic digits are not digits here
        {"1-123456789012345678901234567890123456789012345", "too long"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseDealId(c.text);
        EXPECT_FALSE(parsed.id) << '"' << c.text << "\" was read as " << parsed.id->text();
        EXPECT_NE(parsed.error.find(c.reasonPart), std::string::npos) << '"' << c.text << "\": " << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << c.text;
    }
}

TEST(DealId, TheDailyDealIsOneClassicDealADayAndDaysDiffer) {
    const std::int64_t day = rules::daysFromCivil(2027, 1, 2);
    EXPECT_EQ(rules::civilDateText(day), "2027-01-02");
    EXPECT_EQ(rules::daysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(rules::civilDateText(rules::daysFromCivil(2028, 2, 29)), "2028-02-29");
    EXPECT_EQ(rules::dailyDeal(day), rules::dailyDeal(day));
    EXPECT_TRUE(rules::dailyDeal(day).classicBoard());
    std::set<std::uint32_t> numbers;
    for (std::int64_t d = day; d < day + 366; ++d) {
        const DealId id = rules::dailyDeal(d);
        EXPECT_TRUE(rules::Deal::valid(id.number)) << d;
        numbers.insert(id.number);
    }
    EXPECT_EQ(numbers.size(), 366u) << "two days of a year share a deal";
    // A published day keeps its deal whatever the machine or the build (everyone who played it
    // played this one).
    EXPECT_EQ(rules::dailyDeal(day).text(), "1-632142907");
}

}  // namespace
