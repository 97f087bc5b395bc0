// Opening a classic deal from the menu: the DAILY button and a deal a link named. A classic game
// in progress is dropped only after the player says yes; the deal in progress goes on; a link
// the game cannot open says why.
#include <gtest/gtest.h>

#include "game/app/DealOpening.h"
#include "game/dialogs/ConfirmDialog.h"
#include "game/dialogs/DailyBonusDialog.h"
#include "game/state/DailyRecord.h"
#include "tests/game/app/MenuFixture.h"

namespace gf::test {
namespace {

class DealOpeningTest : public MenuTest {
protected:
    ~DealOpeningTest() override { Clock::clearFixedDate(); }
    // A classic game in progress on deal `number`, as the store keeps it.
    void classicInProgress(std::uint32_t number) {
        Profile::playerMatrixData.classicMatrix[0] = 2;
        Profile::saveDeal(kModeClassic, rules::Deal(number));
        Profile::saveData();
    }
    std::string promptText() {
        ConfirmDialog* prompt = find<ConfirmDialog>();
        return prompt ? DialogSupport::getText(ui::Widget::seekByName(prompt->promptRoot, "text")) : "(no prompt)";
    }
};

TEST_F(DealOpeningTest, TheDailyButtonOpensTodaysDealAndAsksBeforeDroppingAnotherGame) {
    struct Case {
        const char* what;
        int inProgress;  // 0 none, 1 today's deal, 2 another deal
        bool answerYes;
        bool opens, asks, newBoard;
    };
    const Case cases[] = {
        {"no game in progress", 0, false, true, false, true},
        {"today's deal in progress goes on", 1, false, true, false, false},
        {"another game, and the player says no", 2, false, false, true, false},
        {"another game, and the player says yes", 2, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshProcess();
        setBonusCollectedToday(true);
        launchWithoutLoading();
        const std::uint32_t today = DailyRecord::todaysDeal().number;
        if (c.inProgress) classicInProgress(c.inProgress == 1 ? today : today + 7);
        MainMenuLayer* login = showMenu();
        ASSERT_NE(login, nullptr);
        tapWidget(login, "btndaily");
        if (c.asks) {
            ASSERT_NE(find<ConfirmDialog>(), nullptr);
            EXPECT_EQ(promptText(), "Play TODAY'S DAILY DEAL? The classic game in progress will be lost.");
            tapWidget(find<ConfirmDialog>()->promptRoot, c.answerYes ? "btnyes" : "btnno");
        } else {
            EXPECT_EQ(find<ConfirmDialog>(), nullptr);
        }
        settle();
        EXPECT_EQ(StandInModeLayer::created[kModeClassic], c.opens ? 1 : 0);
        EXPECT_EQ(Profile::requestedDeal, c.newBoard ? today : 0u);
        // The game in progress is kept unless a new board takes its place.
        EXPECT_EQ(Profile::validClassicMatrixData(), c.inProgress != 0 && !c.newBoard);
    }
}

TEST_F(DealOpeningTest, ALinkedDealOpensFromTheMenuOrSaysWhyItCannot) {
    struct Case {
        const char* link;
        bool opens;
        const char* promptPart;  // null: no prompt
        std::uint32_t dealt;
    };
    const Case cases[] = {
        {"1-123456789", true, nullptr, 123456789},
        {"987", true, nullptr, 987},
        {"2-123", false, "version 2 is unknown to this build", 0},
        {"1-0", false, "out of range", 0},
        {"1-5-10x10-4", false, "its board is not the classic one", 0},
        {"<script>", false, "a deal id is", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        freshProcess();
        setBonusCollectedToday(false);
        launchWithoutLoading();
        Profile::linkedDeal = c.link;
        MainMenuLayer* login = showMenu();
        ASSERT_NE(login, nullptr);
        ASSERT_TRUE(h.until([&] { return find<ConfirmDialog>() != nullptr || StandInModeLayer::created[kModeClassic] > 0; }, 5));
        if (c.promptPart) {
            EXPECT_NE(promptText().find(c.promptPart), std::string::npos) << promptText();
            tapWidget(find<ConfirmDialog>()->promptRoot, "btnno");
        }
        settle();
        EXPECT_EQ(StandInModeLayer::created[kModeClassic], c.opens ? 1 : 0);
        EXPECT_EQ(Profile::requestedDeal, c.dealt);
        EXPECT_FALSE(Profile::linkedDeal) << "a link is opened once";
        // The daily bonus waits for another visit to the menu.
        EXPECT_EQ(find<DailyBonusDialog>(), nullptr);
    }
}

}  // namespace
}  // namespace gf::test
