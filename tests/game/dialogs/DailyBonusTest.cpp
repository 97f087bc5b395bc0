// The daily bonus: nine cells with the nine amounts, one choice, the flying coin credited on
// landing with the date stored, the rolling counter, the other cells breaking open, and the
// dialog closing by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/dialogs/DailyBonusDialog.h"
#include "tests/game/app/MenuFixture.h"

namespace gf::test {
namespace {

const std::vector<int> kAmounts = {40, 60, 80, 100, 120, 140, 160, 180, 200};

class DailyBonusTest : public MenuTest {
protected:
    void SetUp() override {
        if (!haveContent({"dailybonus.ExportJson", "login.ExportJson", "jl_shikuai_1.ExportJson"}))
            GTEST_SKIP() << "the daily bonus content is not built yet";
        setBonusCollectedToday(false);
        launchWithoutLoading();
        m = showMenu();
        ASSERT_NE(m, nullptr);
        h.seconds(0.55);
        bonus = find<DailyBonusDialog>();
        ASSERT_NE(bonus, nullptr);
        h.seconds(1.0);  // the panel's entry animation
    }
    ui::Widget* cell(int n) const { return ui::Widget::seekByName(bonus, "item" + std::to_string(n)); }
    ui::Widget* button(int n) const { return ui::Widget::seekByName(cell(n), "btnitem"); }
    void tapCell(int n) { tapWidget(cell(n), "btnitem"); }
    static int stonesIn(Node* n) {
        int count = 0;
        for (Node* c : n->getChildren())
            if (dynamic_cast<Armature*>(c)) ++count;
        return count;
    }
    std::string dialogCoins() const { return DialogSupport::getText(bonus->coinLabel); }

    MainMenuLayer* m = nullptr;
    DailyBonusDialog* bonus = nullptr;
};

TEST_F(DailyBonusTest, NineCellsHoldTheNineAmountsEachOnceInARandomOrder) {
    std::set<std::vector<int>> orders;
    for (int round = 0; round < 6; ++round) {
        if (round > 0) {
            bonus = DailyBonusDialog::create();
            m->addChild(bonus, 100);
            h.frames(1);
        }
        ASSERT_EQ(bonus->itemButtons.size(), 9u);
        EXPECT_TRUE(bonus->bonusAmounts.empty()) << "every amount dealt";
        std::vector<int> order;
        for (int n = 1; n <= 9; ++n) {
            ui::Widget* b = button(n);
            ASSERT_EQ(bonus->itemButtons[static_cast<std::size_t>(n - 1)], b);
            EXPECT_EQ(b->getTag() / 65536, n);
            int amount = b->getTag() & 0xff;
            order.push_back(amount);
            EXPECT_EQ(DialogSupport::getText(ui::Widget::seekByName(cell(n), "coinrandcount")), std::to_string(amount));
        }
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, kAmounts);
        orders.insert(order);
        bonus->removeFromParent();
    }
    EXPECT_GT(orders.size(), 1u) << "the order is drawn, not fixed";
}

TEST_F(DailyBonusTest, OneChoiceIsCreditedOnLandingAndEveryOtherTapDoesNothing) {
    ASSERT_EQ(dialogCoins(), "500");
    ASSERT_EQ(bonus->getLocalZOrder(), 100);
    int amount = button(3)->getTag() & 0xff;
    h.audio.clear();
    tapCell(3);
    EXPECT_TRUE(bonus->choiceMade);
    EXPECT_FALSE(button(3)->isVisible());
    EXPECT_EQ(stonesIn(cell(3)), 1);
    EXPECT_EQ(h.audio.countEffect("shitouza.mp3"), 1);

    // Within the 0.36 s before the coin shows, and again after, a second cell stays closed.
    h.seconds(0.1);
    tapCell(5);
    EXPECT_TRUE(button(5)->isVisible());
    EXPECT_EQ(stonesIn(cell(5)), 0);
    EXPECT_EQ(bonus->chosenItem, -1);
    h.seconds(0.3);
    EXPECT_EQ(bonus->chosenItem, 3);
    EXPECT_FALSE(ui::Widget::seekByName(cell(3), "itemicon")->isVisible());
    EXPECT_EQ(Profile::playerData.coins, 500) << "credited only when the coin lands";
    tapCell(5);
    EXPECT_EQ(stonesIn(cell(5)), 0);

    h.seconds(1.1);  // 0.68 s growing, 0.36 s flying
    EXPECT_EQ(Profile::playerData.coins, 500 + amount);
    EXPECT_EQ(storedProfile(h.store).coins, 500 + amount);
    EXPECT_NE(std::find(kAmounts.begin(), kAmounts.end(), amount), kAmounts.end());
    EXPECT_EQ(h.store.getInt("awardyear", 0), kToday.year);
    EXPECT_EQ(h.store.getInt("awardmonth", 0), kToday.month);
    EXPECT_EQ(h.store.getInt("awardday", 0), kToday.day);
    EXPECT_EQ(h.audio.countEffect("plinkett_jiesuan_jinbishangfei.mp3"), 1);
    EXPECT_EQ(DialogSupport::getText(m->coinLabel), std::to_string(500 + amount)) << "the menu is told too";
    h.frames(21);
    EXPECT_EQ(dialogCoins(), std::to_string(500 + amount)) << "the counter rolled up to the total";

    // The other eight cells break open one after another, then the dialog leaves.
    h.seconds(0.3 + 7 * 0.26 + 0.1);
    for (int n = 1; n <= 9; ++n) {
        EXPECT_FALSE(button(n)->isVisible()) << "cell " << n;
        EXPECT_TRUE(ui::Widget::seekByName(cell(n), "coinrandcount")->isVisible()) << "cell " << n;
    }
    EXPECT_EQ(h.audio.countEffect("shitouza.mp3"), 9);
    EXPECT_EQ(stonesIn(cell(3)), 0) << "a finished stone break is removed";
    tapCell(1);  // hidden now: nothing opens, nothing is paid
    EXPECT_EQ(Profile::playerData.coins, 500 + amount);
    h.seconds(2.34 + 0.9 + 0.1);
    EXPECT_EQ(find<DailyBonusDialog>(), nullptr) << "closed by itself";
    EXPECT_EQ(Profile::coinChangeListenerArray.size(), 1u) << "only the menu listens now";
    EXPECT_EQ(Profile::playerData.coins, 500 + amount) << "paid exactly once";

    // Not again today; again tomorrow.
    EXPECT_FALSE(Profile::checkAwardTime());
    showMenu();
    h.seconds(1);
    EXPECT_EQ(find<DailyBonusDialog>(), nullptr);
    Clock::setFixedDate({kToday.year, kToday.month, kToday.day + 1});
    showMenu();
    h.seconds(0.6);
    EXPECT_NE(find<DailyBonusDialog>(), nullptr);
}

TEST_F(DailyBonusTest, CounterReachesTheExactTotalForAnyDifference) {
    for (int delta : {47, -13, 3}) {
        int total = Profile::playerData.coins + delta;
        Profile::addCoins(delta);
        h.frames(25);
        EXPECT_EQ(dialogCoins(), std::to_string(total)) << "after " << delta;
        EXPECT_FALSE(bonus->isUpdateScheduled()) << "the counter stops";
    }
}

TEST_F(DailyBonusTest, TheDialogBlocksTheMenuUntilItCloses) {
    StandInModeLayer::resetCounts();
    tapWidget(m, "btnclassic");
    settle();
    EXPECT_EQ(StandInModeLayer::created[kModeClassic], 0);
    EXPECT_EQ(menu(), m);
}

TEST_F(DailyBonusTest, WithoutItsAnimationAndCoinPictureTheBonusStillPaysAndCloses) {
    // The stone break and the coin picture are gone (a broken install); the dialog must not
    // stay over the menu for good.
    ArmatureDataManager::instance().clear();
    SpriteFrameCache::instance().clear();
    int amount = button(7)->getTag() & 0xff;
    tapCell(7);
    EXPECT_FALSE(button(7)->isVisible());
    h.seconds(0.4);
    EXPECT_EQ(Profile::playerData.coins, 500 + amount) << "paid at once, nothing to fly";
    EXPECT_FALSE(Profile::checkAwardTime());
    h.seconds(0.3 + 8 * 0.26 + 2.34 + 0.9 + 0.2);
    EXPECT_EQ(find<DailyBonusDialog>(), nullptr);
    tapWidget(m, "btnclassic");
    EXPECT_EQ(StandInModeLayer::created[kModeClassic], 1) << "the menu works again";

    // Put the content back for the tests that follow in this process.
    for (const char* sheet : {"gameui0.plist", "gameui1.plist"}) SpriteFrameCache::instance().addSpriteFramesWithFile(sheet);
    for (const char* file : {"mubiaodacheng", "youxijiemdianan", "egg_target_xiao", "zuma_hong", "zuma_huang",
                             "zuma_lan", "zuma_lv", "zuma_zi", "zuma_shitou", "daoju_chuizi", "33_2",
                             "daoju_huojian_3_1", "jl_shikuai_1", "loading_1"})
        ArmatureDataManager::instance().addArmatureFileInfo(std::string(file) + ".ExportJson");
}

}  // namespace
}  // namespace gf::test
