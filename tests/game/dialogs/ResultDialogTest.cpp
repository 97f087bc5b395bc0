// The result screen: the mode's title, the final and best score, a new game of that mode, the
// way back to the menu and the leaderboards.
#include <gtest/gtest.h>

#include <chrono>

#include "game/board/DealPar.h"
#include "game/dialogs/ResultDialog.h"
#include "tests/game/app/MenuFixture.h"

namespace gf::test {
namespace {

class ResultDialogTest : public MenuTest {
protected:
    void SetUp() override {
        if (!haveContent({"jiesuan.ExportJson", "login.ExportJson"})) GTEST_SKIP() << "the layouts are not built yet";
        setBonusCollectedToday(true);
        launchWithoutLoading();
        Profile::playerData.casualMaxScore = 1500;
        Profile::playerData.classicMaxScore = 2500;
        Profile::playerData.surviveMaxScore = 3500;
    }
    // A mode's game ends: the result screen fades in over it.
    ResultDialog* finish(int mode, int score) {
        playStandIn(mode == kModeClassic || mode == kModeSurvive ? mode : kModeCasual);
        Scene* scene = ResultDialog::show(mode, score);
        h.frames(1);
        EXPECT_EQ(h.scene(), scene);
        EXPECT_TRUE(h.engine.isInTransition()) << "faded over";
        settle();
        return find<ResultDialog>();
    }
    std::string text(Node* root, const char* name) const {
        return DialogSupport::getText(ui::Widget::seekByName(root, name));
    }
};

TEST_F(ResultDialogTest, ShowsTheModesTitleScoreAndBestAndRestartsThatMode) {
    struct Case {
        int mode;
        const char* title;
        const char* best;
    } cases[] = {{kModeCasual, "mode_wenzi_casual.png", "1500"},
                 {kModeClassic, "mode_wenzi_classic.png", "2500"},
                 {kModeSurvive, "mode_wenzi_survival.png", "3500"}};
    for (const Case& c : cases) {
        bridge.calls.clear();
        ResultDialog* result = finish(c.mode, 1234);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(StandInModeLayer::live.size(), 0u) << "the ended game is gone";
        EXPECT_EQ(countCalls("showFullAd"), 1);
        ASSERT_NE(result->resultRoot, nullptr);
        ASSERT_NE(result->resultMask, nullptr);
        EXPECT_TRUE(result->resultMask->isVisible());
        auto* title = dynamic_cast<ui::ImageView*>(ui::Widget::seekByName(result, "Image_subtype"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getTextureName(), c.title);
        EXPECT_EQ(text(result, "score"), "1234");
        EXPECT_EQ(result->bestLabel, ui::Widget::seekByName(result, "remainingcount"));
        EXPECT_EQ(text(result, "remainingcount"), c.best) << "mode " << c.mode;

        StandInModeLayer::resetCounts();
        tapWidget(result->resultRoot, "btnrestart");
        EXPECT_EQ(StandInModeLayer::created[c.mode], 1) << "a new game of mode " << c.mode;
        auto* next = find<StandInModeLayer>();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->mode, c.mode);
        EXPECT_TRUE(h.engine.isInTransition());
        settle();
        EXPECT_TRUE(Profile::coinChangeListenerArray.empty()) << "the screen left the coin listeners";
    }
}

TEST_F(ResultDialogTest, LeaderboardButtonReportsTheThreeScoresOnEveryPress) {
    ResultDialog* result = finish(kModeClassic, 10);
    ASSERT_NE(result, nullptr);
    bridge.calls.clear();
    for (int press = 0; press < 3; ++press) tapWidget(result->resultRoot, "btnnext");
    std::vector<std::string> once = {"reportScore CgkIq8n1xMQbEAIQAw 3500", "reportScore CgkIq8n1xMQbEAIQAg 2500",
                                     "reportScore CgkIq8n1xMQbEAIQAQ 1500", "showLeaderboards"};
    std::vector<std::string> expected;
    for (int press = 0; press < 3; ++press) expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(bridge.calls, expected);
    EXPECT_EQ(find<ResultDialog>(), result) << "the screen stays";
    EXPECT_EQ(h.audio.countEffect("plinkett_click2.mp3"), 3);
}

TEST_F(ResultDialogTest, MenuButtonAndARestartThatCannotStart) {
    ResultDialog* result = finish(kModeSurvive, 10);
    ASSERT_NE(result, nullptr);

    // A mode whose layer fails to build leaves the result on screen.
    setModeLayerFactoryForTests(kModeSurvive, []() -> Layer* { return nullptr; });
    tapWidget(result->resultRoot, "btnrestart");
    settle();
    EXPECT_EQ(find<ResultDialog>(), result);
    result->resultMode = 9;
    tapWidget(result->resultRoot, "btnrestart");
    settle();
    EXPECT_EQ(find<ResultDialog>(), result);

    // The share-background turns once every 18 s.
    ui::Widget* shine = ui::Widget::seekByName(result, "btnsharebg");
    ASSERT_NE(shine, nullptr);
    float before = shine->getRotation();
    h.seconds(4.5);
    EXPECT_NEAR(std::fmod(shine->getRotation() - before + 720.0f, 360.0f), 90.0f, 1.5f);

    tapWidget(result->resultRoot, "btnshare");
    EXPECT_NE(menu(), nullptr);
    EXPECT_TRUE(h.engine.isInTransition());
    settle();
    EXPECT_EQ(find<ResultDialog>(), nullptr);
}

TEST_F(ResultDialogTest, CoinChangesReachTheCoinLabelWhileShown) {
    ResultDialog* result = finish(kModeCasual, 10);
    ASSERT_NE(result, nullptr);
    // The shipped layout has no "jinbicount"; one added to the tree shows the coins.
    auto* coins = ui::TextAtlas::create("0", "gold_shuzi_24036.png", 24, 34, '0');
    coins->setName("jinbicount");
    result->resultRoot->addChild(coins);
    Profile::addCoins(7);
    EXPECT_EQ(coins->getString(), "507");
}

TEST_F(ResultDialogTest, ShowsTheBestFoundOnTheDealOnceItIsKnownAndCelebratesABetterScore) {
    // The par comes from the worker thread; the screen waits for it without holding a frame.
    const DealPar::Key key{5, 0, 14, 12, true};
    DealPar::configure(DealPar::Mode::Worker, 20000, 600);
    DealPar::request(key, 0);
    DealPar::gameOver(key, 100);
    ResultDialog* result = finish(kModeClassic, 100);
    ASSERT_NE(result, nullptr);
    ui::Widget* label = ui::Widget::seekByName(result, "bestfound");
    ASSERT_NE(label, nullptr);
    // Frames go on while the worker searches; the limit is of time (a loaded machine's worker
    // may take many frames), and only keeps a broken worker from hanging the test.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!DealPar::par(key) && std::chrono::steady_clock::now() < giveUp) h.frames(1);
    h.frames(1);
    ASSERT_TRUE(DealPar::par(key));
    const int par = *DealPar::par(key);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(text(result, "bestfound"), "best found " + std::to_string(par));
    EXPECT_EQ(label->getNumberOfRunningActions(), 0);

    // A game that beats it: celebrated, and its score is the best found from now on.
    DealPar::gameOver(key, par + 10);
    result = finish(kModeClassic, par + 10);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(text(result, "bestfound"), "beat best found " + std::to_string(par) + "!");
    EXPECT_GT(ui::Widget::seekByName(result, "bestfound")->getNumberOfRunningActions(), 0) << "it pulses";
    EXPECT_EQ(*DealPar::bestFound(key), par + 10);

    // The level mode's result shows none.
    result = finish(kModeCasual, 100);
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(ui::Widget::seekByName(result, "bestfound")->isVisible());
    DealPar::configure(DealPar::Mode::Off, 20000, 600);
}

}  // namespace
}  // namespace gf::test
