// The two prompts: the rating question whose answers outlive their opener, and the level mode's
// continue-or-restart question.
#include <gtest/gtest.h>

#include "engine/store/SettingsStore.h"
#include "game/dialogs/ConfirmDialog.h"
#include "game/dialogs/ResultDialog.h"
#include "game/dialogs/ContinueLevelDialog.h"
#include "tests/game/app/MenuFixture.h"

namespace gf::test {
namespace {

class PromptsTest : public MenuTest {
protected:
    void SetUp() override {
        if (!haveContent({"rate.ExportJson", "progresstips.ExportJson", "jiesuan.ExportJson", "login.ExportJson"}))
            GTEST_SKIP() << "the layouts are not built yet";
        setBonusCollectedToday(true);
        launchWithoutLoading();
    }

    // The level mode loses: its result scene with the rating prompt above the result, as the
    // level mode opens it (its answers use nothing of the level layer).
    ConfirmDialog* loseWithRatingPrompt(bool withCallbacks) {
        playStandIn(kModeCasual);
        Scene* scene = ResultDialog::show(kModeCasual, 900);
        ConfirmDialog* prompt = ConfirmDialog::create();
        prompt->InitMenu(0);
        if (withCallbacks) {
            prompt->RegisterSureCallBack([](ui::Widget*, ui::TouchEventType type) {
                if (type != ui::TouchEventType::Ended) return;
                DialogSupport::settings()->setInt("rate", 1);
                GlobalPlatform::jumpToCommentArea();
            });
            prompt->RegisterCancelCallBack([this](ui::Widget*, ui::TouchEventType) { ++cancels; });
        }
        scene->addChild(prompt, 3005);
        settle();
        return prompt;
    }

    // A saved level-mode game, then the menu's level button.
    ContinueLevelDialog* askToContinue(int level, bool board) {
        Profile::setCurLevel(level);
        Profile::setCurScore(4400);
        if (board) Profile::playerMatrixData.casualMatrix[12] = 1;
        Profile::saveData();
        showMenu();
        tapWidget(h.scene(), "btncasual");
        return find<ContinueLevelDialog>();
    }

    int cancels = 0;
};

TEST_F(PromptsTest, RatingYesWorksAfterTheLevelLayerIsGone) {
    ConfirmDialog* prompt = loseWithRatingPrompt(true);
    ASSERT_NE(prompt->promptRoot, nullptr);
    EXPECT_TRUE(StandInModeLayer::live.empty()) << "the layer that asked is destroyed";
    EXPECT_EQ(DialogSupport::getText(ui::Widget::seekByName(prompt, "text")), "Congratulations! Enjoy glimmerFold?");
    EXPECT_NEAR(prompt->promptRoot->getScale(), 0.98f, 1e-4) << "popped in";
    ASSERT_NE(prompt->promptMask, nullptr);
    EXPECT_TRUE(prompt->promptMask->isVisible());

    tapWidget(prompt->promptRoot, "btnyes");
    EXPECT_EQ(h.store.getInt("rate", 0), 1);
    EXPECT_EQ(countCalls("openURL https://"), 1);
    EXPECT_EQ(find<ConfirmDialog>(), nullptr) << "the prompt closed itself";
    EXPECT_NE(find<ResultDialog>(), nullptr) << "over the result, which stays";
}

TEST_F(PromptsTest, RatingNoAndAPromptWithoutCallbacksJustClose) {
    ConfirmDialog* prompt = loseWithRatingPrompt(true);
    // The prompt above the result takes the touches first.
    tapWidget(prompt->promptRoot, "btnno");
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(h.store.getInt("rate", 0), 0);
    EXPECT_EQ(find<ConfirmDialog>(), nullptr);

    prompt = loseWithRatingPrompt(false);
    tapWidget(prompt->promptRoot, "btnyes");
    EXPECT_EQ(find<ConfirmDialog>(), nullptr);
    EXPECT_EQ(countCalls("openURL"), 0);
}

TEST_F(PromptsTest, ProgressPromptShowsTheSavedLevelAboveTheMenu) {
    ContinueLevelDialog* tips = askToContinue(7, true);
    ASSERT_NE(tips, nullptr);
    ASSERT_NE(tips->promptRoot, nullptr);
    EXPECT_EQ(DialogSupport::getText(ui::Widget::seekByName(tips, "leveltips")), "7");
    EXPECT_EQ(tips->layoutPosition, VisibleRect::center() + Vec2(0, 10));
    h.seconds(0.5);
    EXPECT_EQ(tips->promptRoot->getPosition(), tips->layoutPosition) << "the jolt comes back to rest";
    EXPECT_GT(ui::Widget::seekByName(tips, "btnyes")->getNumberOfRunningActions(), 0) << "the pulse runs";
    h.tap({5, 5});  // outside the prompt: swallowed, nothing under it reacts
    h.frames(1);
    EXPECT_EQ(StandInModeLayer::created[kModeCasual], 0);
}

TEST_F(PromptsTest, RestartStartsLevelOneWithANewBoardAlthoughOneWasSaved) {
    ContinueLevelDialog* tips = askToContinue(5, true);
    ASSERT_NE(tips, nullptr);
    tapWidget(tips->promptRoot, "btnno");
    EXPECT_EQ(Profile::playerData.curLevel, 1);
    EXPECT_EQ(Profile::playerData.curScore, 0);
    EXPECT_FALSE(Profile::validMatrixData());
    EXPECT_FALSE(Profile::matrixProgressValid);
    PlayerData stored = storedProfile(h.store);
    EXPECT_EQ(stored.curLevel, 1);
    EXPECT_EQ(stored.curScore, 0);
    auto mtdata = h.store.getBytes("mtdata");
    ASSERT_TRUE(mtdata.has_value());
    SavedBoards board;
    std::memcpy(&board, mtdata->data(), sizeof board);
    EXPECT_EQ(board.casualMatrix[12], -1) << "the old board is gone from the store too";

    auto* level = find<StandInModeLayer>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->mode, kModeCasual);
    EXPECT_FALSE(level->restoreSaved) << "a new board";
    EXPECT_TRUE(h.engine.isInTransition());
}

TEST_F(PromptsTest, ContinueRestoresTheBoardOnlyWhenOneIsSaved) {
    struct Case {
        int level;
        bool board;
    } cases[] = {{6, true}, {2, false}};
    for (const Case& c : cases) {
        Profile::resetMatrixData();
        ContinueLevelDialog* tips = askToContinue(c.level, c.board);
        ASSERT_NE(tips, nullptr);
        tapWidget(tips->promptRoot, "btnyes");
        auto* level = find<StandInModeLayer>();
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->restoreSaved, c.board) << "level " << c.level;
        EXPECT_EQ(Profile::playerData.curLevel, c.level) << "the level is kept";
        EXPECT_EQ(Profile::playerData.curScore, 4400);
        settle();
    }
}

TEST_F(PromptsTest, CloseKeepsTheSavedGameAndTheButtonAsksAgain) {
    ContinueLevelDialog* tips = askToContinue(3, true);
    ASSERT_NE(tips, nullptr);
    MainMenuLayer* m = menu();
    tapWidget(tips->promptRoot, "btnclose");
    EXPECT_EQ(find<ContinueLevelDialog>(), nullptr);
    EXPECT_EQ(menu(), m);
    EXPECT_TRUE(Profile::validMatrixData());
    EXPECT_EQ(Profile::playerData.curLevel, 3);
    EXPECT_EQ(StandInModeLayer::created[kModeCasual], 0);

    tapWidget(h.scene(), "btncasual");
    EXPECT_NE(find<ContinueLevelDialog>(), nullptr) << "asked again";
    EXPECT_EQ(StandInModeLayer::created[kModeCasual], 0);
}

}  // namespace
}  // namespace gf::test
