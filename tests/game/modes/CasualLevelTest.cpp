// The level mode's targets, its board and screen, and the level start with its banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/core/LabelAtlas.h"
#include "engine/input/Touch.h"
#include "game/app/MainMenuLayer.h"
#include "game/base/ModeScenes.h"
#include "game/dialogs/PauseDialog.h"
#include "tests/game/modes/CasualFixture.h"

namespace {

using gf::test::BoardFixture;
using gf::test::CasualFixture;

int pauseDialogs(LevelModeLayer* layer) {
    int n = 0;
    for (gf::Node* child : layer->getChildren())
        if (dynamic_cast<PauseDialog*>(child)) {
            EXPECT_EQ(child->getLocalZOrder(), 3000);
            ++n;
        }
    return n;
}

std::string shown(gf::Node* label) {
    if (auto* a = dynamic_cast<gf::ui::TextAtlas*>(label)) return a->getString();
    if (auto* t = dynamic_cast<gf::ui::Text*>(label)) return t->getString();
    if (auto* l = dynamic_cast<gf::LabelAtlas*>(label)) return l->getString();
    return "?";
}

TEST(CasualBoard, TenByTenAtPitchSixtyTwoWithTilesAtPointEightyNine) {
    CasualFixture f;
    LevelModeLayer* layer = f.startCasual();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(gWorkingLayer.get(), layer);
    EXPECT_EQ(layer->colCount, 10);
    EXPECT_EQ(layer->rowCount, 10);
    EXPECT_FLOAT_EQ(layer->originX, 320.0f - 279.0f);
    // The item bar stands below the board, never over it (when the layouts are built).
    if (const gf::ui::Widget* badge = gf::ui::Widget::seekByName(layer, "item1nowcount")) {
        EXPECT_GE(layer->touchRect[1], badge->getWorldPosition().y + 20);
    }
    EXPECT_FLOAT_EQ(layer->touchRect[0], layer->originX - 31);
    EXPECT_FLOAT_EQ(layer->touchRect[2], layer->originX + 558 + 31);
    EXPECT_FLOAT_EQ(layer->touchRect[3], layer->originY + 558 + 31);
    EXPECT_EQ(layer->positionOfElement(9, 9), gf::Vec2(layer->originX + 558, layer->originY + 558));
    EXPECT_EQ(BoardFixture::tileCount(layer), 100);
    for (TileSprite* t : layer->matrix) {
        ASSERT_NE(t, nullptr);
        EXPECT_FLOAT_EQ(t->getScale(), 0.89f);
        EXPECT_LE(t->getImgIndex(), 4);
    }
    // Bursts keep no undo history in this mode.
    BoardFixture::setBoard(layer, {"00.44"});
    f.tapCell(layer, 0, 0);
    f.h.seconds(0.3);
    ASSERT_TRUE(f.h.until([layer] { return layer->flyScores.empty(); }, 5));
    EXPECT_TRUE((layer->session().undoDepth() == 0));
    EXPECT_EQ(layer->displayScore, 20);
}

TEST(CasualStart, BannerRestsThenTheBoardSlidesInAboutTwoAndAHalfSecondsAfterTheStart) {
    CasualFixture f;
    Profile::setCurLevel(4);
    Profile::setCurScore(7000);
    Profile::matrixProgressValid = false;
    f.h.engine.runWithScene(LevelModeLayer::createScene());
    LevelModeLayer* layer = gWorkingLayer.get();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->gameState, 1);
    EXPECT_EQ(layer->currentLevel, 4);
    EXPECT_EQ(layer->targetScore, 8000);
    EXPECT_EQ(layer->displayScore, 7000);
    EXPECT_EQ(f.h.audio.effects.front().file, "plinkett_readygo.mp3");

    // 0.8 s to the banner, which slides in over 0.4 s and rests 0.8 s; the board then takes 0.5 s.
    f.h.seconds(0.85);
    ASSERT_EQ(layer->bannerLayer->getChildrenCount(), 4u);  // two captions, the level and its target
    EXPECT_LT(layer->bannerLayer->getPositionX(), 0);
    f.h.seconds(0.5);
    EXPECT_FLOAT_EQ(layer->bannerLayer->getPositionX(), 0);
    EXPECT_EQ(layer->gameState, 1);
    if (layer->layoutRoot) {
        CasualFixture::press(CasualFixture::widget(layer, "btnpause"));
        EXPECT_EQ(pauseDialogs(layer), 0);  // the pause button only clicks while the banner shows
    }
    f.h.seconds(2.45 - 1.35);
    EXPECT_EQ(layer->gameState, 1);
    f.h.seconds(0.1);
    EXPECT_EQ(layer->gameState, 0);
    EXPECT_FLOAT_EQ(layer->elementLayer->getPositionX(), 0);
    f.h.seconds(0.1);
    EXPECT_EQ(layer->bannerLayer->getChildrenCount(), 0u);

    if (layer->layoutRoot) {
        CasualFixture::press(CasualFixture::widget(layer, "btnpause"));
        EXPECT_EQ(pauseDialogs(layer), 1);
        f.h.frames(1);
        EXPECT_EQ(f.h.audio.countEffect("plinkett_click2.mp3"), 2);
    }
}

TEST(CasualStart, BackspaceLeadsBackToTheMenuAndEscapeDoesNot) {
    CasualFixture f;
    LevelModeLayer* layer = f.startCasual();
    ASSERT_NE(layer, nullptr);
    f.h.key(gf::KeyCode::Escape);
    f.h.seconds(0.7);
    EXPECT_EQ(gWorkingLayer.get(), layer);
    f.h.key(gf::KeyCode::Backspace);
    f.h.seconds(0.7);
    EXPECT_EQ(gWorkingLayer.get(), nullptr);
    ASSERT_NE(f.h.scene(), nullptr);
    bool menu = false;
    for (gf::Node* child : f.h.scene()->getChildren()) menu = menu || dynamic_cast<MainMenuLayer*>(child) != nullptr;
    EXPECT_TRUE(menu);
}

// Whether the store holds a level-mode board (any cell of it not -1).
bool levelBoardStored(gf::MemoryStore& store) {
    SavedBoards stored;
    auto bytes = store.getBytes("mtdata");
    if (!bytes || bytes->size() != sizeof stored) return false;
    std::memcpy(&stored, bytes->data(), sizeof stored);
    return std::any_of(std::begin(stored.casualMatrix), std::end(stored.casualMatrix), [](int k) { return k != -1; });
}

TEST(CasualStart, BackspaceLeavesWithoutSavingTheBoardAndThePausePanelsMenuSavesIt) {
    GF_REQUIRE_CASUAL_CONTENT();
    const struct {
        const char* how;
        bool saves;
    } cases[] = {{"Backspace", false}, {"the pause panel's menu button", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CasualFixture f;
        Profile::setClickPattern(1);  // one tap bursts
        LevelModeLayer* layer = f.startAt(1, 0);
        ASSERT_NE(layer, nullptr);
        ASSERT_FALSE(levelBoardStored(f.h.store));
        CasualFixture::setBoard(layer, {"1212121212", "0312121212", "0121212121"});
        f.tapCell(layer, 0, 0);  // the pair of 0s
        ASSERT_TRUE(f.h.until([layer] { return layer->flyScores.empty() && CasualFixture::tileCount(layer) == 28; }, 5));
        if (c.saves) {
            CasualFixture::press(CasualFixture::widget(layer, "btnpause"));
            f.h.frames(2);
            gf::Node* panel = nullptr;
            for (gf::Node* child : layer->getChildren())
                if (dynamic_cast<PauseDialog*>(child)) panel = child;
            ASSERT_NE(panel, nullptr);
            CasualFixture::press(gf::ui::Widget::seekByName(panel, "btnrate"));  // back to the menu
        } else {
            f.h.key(gf::KeyCode::Backspace);
        }
        ASSERT_TRUE(f.h.until([] { return gWorkingLayer.get() == nullptr; }, 5)) << "back at the menu";
        EXPECT_EQ(levelBoardStored(f.h.store), c.saves);
        EXPECT_EQ(Profile::validMatrixData(), c.saves);
        // Opened again: a fresh board, or the one left.
        LevelModeLayer* again = f.startCasual();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(CasualFixture::tileCount(again), c.saves ? 28 : 100);
    }
}

TEST(CasualScreen, LayoutWidgetsShowLevelTargetCoinsAndStickToTheEdges) {
    GF_REQUIRE_CASUAL_CONTENT();
    CasualFixture f({720, 1136});  // a wider screen: the side panels follow its edges
    LevelModeLayer* layer = f.startAt(3, 6100);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->layoutRoot, nullptr);
    const gf::Size vis = f.h.engine.getVisibleSize();
    EXPECT_EQ(CasualFixture::widget(layer, "middle")->getPosition(), gf::Vec2(vis.width * 0.5f, vis.height));
    EXPECT_FLOAT_EQ(CasualFixture::widget(layer, "middle_left")->getPositionX(), -vis.width * 0.5f);
    EXPECT_FLOAT_EQ(CasualFixture::widget(layer, "middle_left_bottom")->getPositionX(), -vis.width * 0.5f);
    EXPECT_FLOAT_EQ(CasualFixture::widget(layer, "middle_right")->getPositionX(), vis.width * 0.5f);

    EXPECT_EQ(shown(layer->targetScoreLabel), "5500");
    EXPECT_EQ(shown(layer->levelLabel), "3");
    EXPECT_EQ(shown(layer->curScoreLabel), "6100");
    EXPECT_EQ(shown(layer->coinCountLabel), "500");  // the first-run grant
    EXPECT_EQ(layer->scoreTarget, CasualFixture::widget(layer, "curscore")->getWorldPosition());
    EXPECT_EQ(layer->coinTarget, CasualFixture::widget(layer, "curjinbipos")->getWorldPosition());
    Profile::addCoins(7);
    EXPECT_EQ(shown(layer->coinCountLabel), "507");

    std::map<std::string, int> described;
    layer->describe([&described](const char* key, int value) { described[key] = value; });
    EXPECT_EQ(described, (std::map<std::string, int>{{"level", 3}, {"targetScore", 5500}}));
}

TEST(CasualScreen, TheMenuOpensTheModeThroughModeScenesAndTheLayerClearsItsPointer) {
    CasualFixture f;
    {
        gf::Ref<gf::Layer> layer(createModeLayer(kModeCasual));
        ASSERT_NE(dynamic_cast<LevelModeLayer*>(layer.get()), nullptr);
        EXPECT_EQ(gWorkingLayer.get(), layer.get());
        EXPECT_EQ(gWorkingLayer.savable(), static_cast<SavableModeLayer*>(static_cast<LevelModeLayer*>(layer.get())));
        f.h.frames(1);  // the autorelease pool lets go of it
    }
    EXPECT_EQ(gWorkingLayer.get(), nullptr);
    EXPECT_EQ(gWorkingLayer.savable(), nullptr);
}

TEST(CasualScore, TheScoreLabelPulsesAroundItsRestingScale) {
    GF_REQUIRE_CASUAL_CONTENT();
    CasualFixture f;
    LevelModeLayer* layer = f.startCasual();
    ASSERT_NE(layer->curScoreLabel, nullptr);
    layer->shakeCurScore();
    const float expected[] = {0.73f, 0.85f, 0.78f, 0.8f};
    for (float scale : expected) {
        f.h.seconds(0.2);
        EXPECT_NEAR(layer->curScoreLabel->getScale(), scale, 0.02f);
    }
}

}  // namespace

namespace {

int armatures(gf::Node* parent, const std::string& name) {
    int n = 0;
    for (gf::Node* child : parent->getChildren())
        if (auto* a = dynamic_cast<gf::Armature*>(child); a && a->getArmatureName() == name) ++n;
    return n;
}

TEST(CasualTarget, ReachingTheTargetCelebratesOnceSavesAndLeavesAMarkUntilTheNextLevel) {
    GF_REQUIRE_CASUAL_CONTENT();
    CasualFixture f;
    LevelModeLayer* layer = f.startAt(1, 990);
    BoardFixture::setBoard(layer, {"00.44"});
    f.tapCell(layer, 0, 0);
    ASSERT_TRUE(f.h.until([layer] { return layer->targetReached; }, 5));
    EXPECT_EQ(layer->displayScore, 1010);
    EXPECT_EQ(f.h.audio.countEffect("plinkett_levelcompelete.mp3"), 1);
    EXPECT_EQ(f.h.audio.countEffect("plinkett2_youximubiaodacheng.mp3"), 1);
    ASSERT_EQ(armatures(layer, "mubiaodacheng"), 1);
    // The board as it stands, the level and the score are saved at once.
    EXPECT_TRUE(Profile::validMatrixData());
    EXPECT_EQ(Profile::playerMatrixData.casualMatrix[0], 4);
    EXPECT_EQ(Profile::playerData.curLevel, 1);
    EXPECT_EQ(Profile::playerData.curScore, 1010);

    // The banner plays, shrinks onto the target label and leaves the mark there.
    f.h.seconds(2.1);
    EXPECT_EQ(armatures(layer, "mubiaodacheng"), 0);
    ASSERT_NE(layer->targetMark, nullptr);
    EXPECT_EQ(layer->targetMark->getPosition(), layer->targetLabelPos);
    f.h.seconds(1);
    EXPECT_EQ(armatures(layer, "egg_target_xiao"), 1);  // it stays when its movement ends

    // The last pair empties the board: no second celebration; the next level pops the mark away.
    f.tapCell(layer, 0, 0);
    ASSERT_TRUE(f.h.until([layer] { return layer->currentLevel == 2; }, 15));
    EXPECT_EQ(f.h.audio.countEffect("plinkett_levelcompelete.mp3"), 1);
    f.h.seconds(0.6);
    EXPECT_EQ(armatures(layer, "egg_target_xiao"), 0);
    EXPECT_EQ(layer->targetMark, nullptr);
}

TEST(CasualTarget, WithoutTheCelebrationAnimationTheTargetIsStillSaved) {
    CasualFixture f;
    gf::ArmatureDataManager::instance().clear();
    BoardFixture::registerTestArmatures();  // the tiles only
    LevelModeLayer* layer = f.startAt(2, 2990);
    BoardFixture::setBoard(layer, {"00.44"});
    f.tapCell(layer, 0, 0);
    ASSERT_TRUE(f.h.until([layer] { return layer->targetReached; }, 5));
    EXPECT_EQ(f.h.audio.countEffect("plinkett_levelcompelete.mp3"), 1);
    EXPECT_EQ(f.h.audio.countEffect("plinkett2_youximubiaodacheng.mp3"), 0);
    EXPECT_EQ(Profile::playerData.curScore, 3010);
    EXPECT_TRUE(Profile::validMatrixData());
}

TEST(CasualTarget, TheSaveAtTheTargetCountsThePointsStillFlyingToTheScore) {
    // The score is over the target from the start of level 2: the first number of a three-tile
    // burst to land reaches it and saves, while the other two are still on their way. The saved
    // board has lost all three tiles, so the saved score must hold all 45 points.
    CasualFixture f;
    LevelModeLayer* layer = f.startAt(2, 4940);
    BoardFixture::setBoard(layer, {"000.44"});
    f.tapCell(layer, 0, 0);
    ASSERT_TRUE(f.h.until([layer] { return layer->targetReached; }, 5));
    ASSERT_FALSE(layer->flyScores.empty()) << "the fixture must save with points in flight";
    EXPECT_EQ(layer->displayScore, 4945);
    EXPECT_EQ(Profile::playerData.curScore, 4985);
    int savedTiles = 0;
    for (int i = 0; i < 100; ++i) savedTiles += Profile::playerMatrixData.casualMatrix[i] >= 0 ? 1 : 0;
    EXPECT_EQ(savedTiles, 2);
    // Going to the background with points in flight saves the same whole score.
    f.h.seconds(0.05);
    ASSERT_FALSE(layer->flyScores.empty());
    layer->saveMatrixData();
    EXPECT_EQ(Profile::playerData.curScore, 4985);
    ASSERT_TRUE(f.h.until([layer] { return layer->flyScores.empty(); }, 5));
    EXPECT_EQ(layer->displayScore, 4985);
    // The best score and its label rose with every number that landed.
    EXPECT_EQ(Profile::playerData.casualMaxScore, 4985);
    EXPECT_EQ(shown(layer->bestScoreLabel), "4985");
}

}  // namespace
