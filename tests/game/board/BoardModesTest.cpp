// The shared board rules on the three boards, and the board's widgets of a mode's layout.
#include <gtest/gtest.h>

#include "engine/anim/Armature.h"
#include "engine/assets/FileSystem.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/core/Engine.h"
#include "engine/ui/Widget.h"
#include "game/modes/ClassicModeLayer.h"
#include "game/state/Profile.h"
#include "tests/support/BoardFixture.h"

namespace {

using gf::test::BoardFixture;
using Picture = std::vector<std::string>;

// A board layer set up the way the mode layers set theirs up, on any board record.
class TestBoard : public BoardLayer {
public:
    explicit TestBoard(const BoardParams& p) : BoardLayer(p) {}
    bool init() override {
        if (!ColorLayer::initWithColor({0, 0, 0, 0})) return false;
        createElementLayer();
        initGeometry();
        initInput();
        initTipPreview({320, 930});
        restart();
        initBackGroundGrid();
        return true;
    }
};

TEST(BoardModes, BurstGravityAndCompactionHoldOnEveryBoard) {
    struct Case {
        const char* name;
        const BoardParams* params;
        bool undo;
    };
    const Case cases[] = {{"casual", &kCasualBoardParams, false},
                          {"classic", &kClassicBoardParams, true},
                          {"survive", &kSurviveBoardParams, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardFixture f;
        gf::Scene* scene = gf::Scene::create();
        auto* board = new TestBoard(*c.params);
        ASSERT_TRUE(board->init());
        scene->addChild(board);
        board->release();
        f.h.engine.runWithScene(scene);
        ASSERT_TRUE(f.h.until([&] { return board->gameState != 1; }, 3));
        EXPECT_EQ(BoardFixture::tileCount(board), c.params->rowCount * c.params->colCount);
        for (TileSprite* t : board->matrix) EXPECT_FLOAT_EQ(t->getScale(), c.params->tileScale);

        BoardFixture::setBoard(board, {"4.3", "0.3", "00.1"});
        f.tapCell(board, 1, 0);
        f.h.frames(1);
        ASSERT_TRUE(f.h.until([&] { return !board->needFill && !board->boardBusy && board->flyScores.empty(); }, 5));
        f.h.seconds(1);
        EXPECT_EQ(BoardFixture::picture(board), (Picture{".3.", "431"}));
        EXPECT_EQ(board->displayScore, 45);
        EXPECT_EQ(board->session().undoDepth(), c.undo ? 1 : 0);
        EXPECT_EQ(board->elementAt(0, 0)->getPosition(), board->positionOfElement(0, 0));
        EXPECT_EQ(c.params->bestScore(), 45);
    }
}

TEST(BoardLayout, TheBoardsWidgetsShowScoresAndTheBonusPanel) {
    BoardFixture f;
    gf::Ref<ClassicModeLayer> layer(f.startClassic());
    gf::ui::Layout* root = gf::ui::Layout::create();
    auto label = [&](const char* name, gf::Vec2 at) {
        gf::ui::TextAtlas* w = gf::ui::TextAtlas::create("0", "gold_shuzi_24036.png", 24, 36, '0');
        w->setName(name);
        w->setPosition(at);
        root->addChild(w);
        return w;
    };
    gf::ui::TextAtlas* cur = label("curscore", {200, 1050});
    gf::ui::TextAtlas* best = label("bestscore", {450, 1050});
    gf::ui::TextAtlas* bonus = label("bonusscore", {320, 700});
    gf::ui::TextAtlas* remaining = label("remainingcount", {320, 650});
    gf::ui::TextAtlas* coins = label("rewardcoincount", {320, 600});
    layer->addChild(root, 1000);
    layer->attachLayout(root);
    EXPECT_EQ(layer->scoreTarget, cur->getWorldPosition());

    BoardFixture::setBoard(layer.get(), {"012", "33."});
    f.tapCell(layer.get(), 0, 0);
    ASSERT_TRUE(f.h.until([&] { return layer->gameState == 4; }, 5));
    EXPECT_EQ(cur->getString(), "0");  // the numbers are still on their way
    ASSERT_TRUE(f.h.until([&] { return layer->flyScores.empty(); }, 5));
    EXPECT_EQ(cur->getString(), "20");
    EXPECT_EQ(best->getString(), "20");
    ASSERT_TRUE(f.h.until([&] { return layer->gameState == 3; }, 5));
    EXPECT_EQ(bonus->getString(), "2000");
    EXPECT_EQ(remaining->getString(), "3");
    EXPECT_EQ(coins->getString(), "5");
    ASSERT_TRUE(f.h.until([&] { return layer->bonusCounter < 2000; }, 5));
    EXPECT_EQ(bonus->getString(), "1980");
    EXPECT_GT(bonus->getNumberOfRunningActions(), 0);  // it pulses
    ASSERT_TRUE(f.h.until([&] { return layer->gameState == 6; }, 8));
    EXPECT_EQ(bonus->getString(), "0");
    EXPECT_EQ(cur->getString(), "1840");
    EXPECT_EQ(best->getString(), "1840");
}

}  // namespace

namespace {

TEST(BoardContent, WithoutAnyPicturesAnimationsOrLayoutTheGameStillPlaysAndPays) {
    BoardFixture f;
    gf::FileSystem::setSearchPaths({});
    gf::TextureCache::instance().clear();
    gf::SpriteFrameCache::instance().clear();
    gf::ArmatureDataManager::instance().clear();
    gf::Ref<ClassicModeLayer> layer(f.startClassic());
    ASSERT_EQ(layer->gameState, 0);
    EXPECT_EQ(layer->tipScoreLabel, nullptr);
    BoardFixture::setBoard(layer.get(), {"3...", "000.", "21.."});
    f.tapCell(layer.get(), 1, 0);
    ASSERT_TRUE(f.h.until([&] { return layer->gameState == 4; }, 5));
    ASSERT_TRUE(f.h.until([&] { return layer->flyScores.empty(); }, 5));
    EXPECT_EQ(layer->displayScore, 45);
    EXPECT_EQ(layer->remainingCount, 3);
    ASSERT_TRUE(f.h.until([&] { return layer->gameState == 6; }, 10));
    EXPECT_EQ(layer->displayScore, 45 + 2000 - 180);
}

}  // namespace
