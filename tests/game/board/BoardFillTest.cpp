// Geometry, the dealt and the restored board, and the entry sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/Engine.h"
#include "game/base/VisibleRect.h"
#include "game/base/WorkingLayers.h"
#include "game/modes/ClassicModeLayer.h"
#include "game/state/Profile.h"
#include "tests/support/BoardFixture.h"

namespace {

using gf::test::BoardFixture;

bool regionEmpty(const std::int32_t* cells, int n) {
    for (int i = 0; i < n; ++i)
        if (cells[i] != -1) return false;
    return true;
}

// A stand-in layer on any of the three boards, without the classic mode's own set-up.
class TestBoard : public BoardLayer {
public:
    explicit TestBoard(const BoardParams& p) : BoardLayer(p) {}
};

struct GeometryCase {
    const char* name;
    const BoardParams* params;
    float spanX, spanY, originXOffset;
};

TEST(BoardGeometry, OriginCellsAndTouchAreaOfEachBoard) {
    const GeometryCase cases[] = {
        {"casual", &kCasualBoardParams, 558.0f, 558.0f, 279.0f},
        {"classic", &kClassicBoardParams, 559.24f, 660.92f, 279.62f},
        {"survive", &kSurviveBoardParams, 559.24f, 660.92f, 279.62f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardFixture f;
        auto board = gf::makeRef<TestBoard>(*c.params);
        board->createElementLayer();
        board->initGeometry();
        // Across, the board stands in the middle of the canvas; down, between the bar below it
        // and the preview and the header above it, clear of both, with as much room above as below.
        EXPECT_FLOAT_EQ(board->originX, 640 * 0.5f - c.originXOffset);
        const float frame = BoardLayer::kFrameThickness * c.params->gridScale;
        const float below = board->touchRect[1] - frame - c.params->barHeight;
        const float above = 1136 - c.params->headerHeight - c.params->tipHeight - (board->touchRect[3] + frame);
        EXPECT_GE(below, 0);
        EXPECT_NEAR(above, below, 0.01);
        const int rows = board->rowCount, cols = board->colCount;
        EXPECT_EQ(board->matrix.size(), static_cast<std::size_t>(rows * cols));
        EXPECT_EQ(board->positionOfElement(0, 0), gf::Vec2(board->originX, board->originY));
        gf::Vec2 far = board->positionOfElement(rows - 1, cols - 1);
        EXPECT_NEAR(far.x - board->originX, c.spanX, 1e-3);
        EXPECT_NEAR(far.y - board->originY, c.spanY, 1e-3);
        const float half = c.params->halfPitch;
        EXPECT_FLOAT_EQ(board->touchRect[0], board->originX - half);
        EXPECT_NEAR(board->touchRect[2], board->originX + c.spanX + half, 1e-3);

        std::vector<std::int32_t> all(static_cast<std::size_t>(rows * cols), 1);
        board->layBoard(all.data(), static_cast<int>(all.size()));
        const float minX = board->touchRect[0], minY = board->touchRect[1];
        const float maxX = board->touchRect[2], maxY = board->touchRect[3];
        EXPECT_EQ(board->getElementByPos({minX, minY}), board->elementAt(0, 0));  // the left edge is column 0
        EXPECT_EQ(board->getElementByPos({maxX, minY + 1}), nullptr);           // the right edge is no cell
        EXPECT_EQ(board->getElementByPos({minX + 1, maxY}), nullptr);           // nor the top edge
        EXPECT_EQ(board->getElementByPos({std::nextafter(maxX, 0.0f), std::nextafter(maxY, 0.0f)}),
                  board->elementAt(rows - 1, cols - 1));
        EXPECT_EQ(board->getElementByPos({minX - 0.01f, minY + 1}), nullptr);
        EXPECT_EQ(board->elementAt(rows, 0), nullptr);
        EXPECT_EQ(board->elementAt(0, -1), nullptr);
        std::vector<std::int32_t> none(all.size(), -1);
        board->layBoard(none.data(), static_cast<int>(none.size()));
    }
}

TEST(BoardEntry, ANewBoardIsFullOfColoursAndInPlaceAboutOneAndAHalfSecondsAfterRestart) {
    BoardFixture f;
    gf::Scene* scene = ClassicModeLayer::createScene();
    f.h.engine.runWithScene(scene);
    ClassicModeLayer* layer = gClassicWorkingLayer.get();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->gameState, 1);
    EXPECT_EQ(f.h.audio.countEffect("plinkett_readygo.mp3"), 1);
    const double start = f.now();
    f.h.seconds(0.8);
    EXPECT_FLOAT_EQ(layer->elementLayer->getPositionX(), -640.0f);  // dealt, waiting off-screen
    ASSERT_TRUE(f.h.until([&] { return layer->gameState == 0; }, 3));
    EXPECT_NEAR(f.now() - start, 1.5, 2.5 / 60);
    EXPECT_FLOAT_EQ(layer->elementLayer->getPositionX(), 0.0f);
    for (int r = 0; r < 14; ++r)
        for (int c = 0; c < 12; ++c) {
            TileSprite* t = layer->elementAt(r, c);
            ASSERT_NE(t, nullptr);
            EXPECT_LE(t->getImgIndex(), 4);
            EXPECT_EQ(t->getRow(), r);
            EXPECT_EQ(t->getCol(), c);
            EXPECT_EQ(t->getPosition(), layer->positionOfElement(r, c));
            EXPECT_FLOAT_EQ(t->getScale(), 0.7298f);
        }
    EXPECT_EQ(layer->displayScore, 0);
    EXPECT_TRUE(regionEmpty(Profile::playerMatrixData.classicMatrix, 168));
    EXPECT_GE(f.bridge.count("prepareFullAd"), 1);
}

TEST(BoardEntry, TouchesAreIgnoredWhileTheBoardEnters) {
    BoardFixture f;
    f.h.engine.runWithScene(ClassicModeLayer::createScene());
    ClassicModeLayer* layer = gClassicWorkingLayer.get();
    f.h.seconds(1.2);
    ASSERT_EQ(layer->gameState, 1);
    f.h.audio.clear();
    f.tapCell(layer, 0, 0);
    f.h.frames(1);
    EXPECT_TRUE(layer->pendingArray.empty());
    EXPECT_FALSE(layer->needFill);
    EXPECT_EQ(f.h.audio.countEffect("plinkett2_dianjidandan.mp3"), 0);
}

TEST(BoardSaving, ARestoredBoardKeepsItsEmptyCellsAndScoreAndTheRegionIsEmptyOnceBuilt) {
    BoardFixture f;
    std::int32_t* cells = Profile::playerMatrixData.classicMatrix;
    // Row 0: 0 . 1 2 . . . . . . . 4; row 1: 3 . 4 2; a stored 7 (no such tile) and -5 stay empty.
    const std::int32_t saved[] = {0, -1, 1, 2, 7, -5, -1, -1, -1, -1, -1, 4, 3, -1, 4, 2};
    for (std::size_t i = 0; i < std::size(saved); ++i) cells[i] = saved[i];
    Profile::setClassicCurScore(345);  // saves, so the classic progress flag is set
    ASSERT_TRUE(Profile::classicMatrixProgressValid);

    ClassicModeLayer* layer = f.startClassic();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(BoardFixture::picture(layer), (std::vector<std::string>{"3.42........", "0.12.......4"}));
    EXPECT_EQ(layer->displayScore, 345);
    EXPECT_EQ(layer->committedScore, 345);
    EXPECT_FALSE(layer->restoreSaved);
    // The session goes on from the restored board and score.
    EXPECT_EQ(layer->session().score(), 345);
    EXPECT_EQ(layer->session().board().at(0, 1), rules::kEmpty);
    EXPECT_EQ(layer->session().board().at(1, 0), 3);
    // Consumed: the region is empty in memory and in the store.
    EXPECT_TRUE(regionEmpty(cells, 168));
    auto stored = f.h.store.getBytes("mtdata");
    ASSERT_TRUE(stored && stored->size() == 1744);
    SavedBoards inStore;
    std::memcpy(&inStore, stored->data(), sizeof inStore);
    EXPECT_TRUE(regionEmpty(inStore.classicMatrix, 168));
    EXPECT_FALSE(Profile::classicMatrixProgressValid);
}

TEST(BoardSaving, SaveMatrixDataWritesTheBoardAndTheShownScore) {
    BoardFixture f;
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"4", "01.3"});
    layer->displayScore = 120;
    SavableModeLayer* savable = gClassicWorkingLayer.savable();
    ASSERT_EQ(savable, static_cast<SavableModeLayer*>(layer));
    EXPECT_EQ(savable->getGameState(), 0);
    savable->saveMatrixData();
    const std::int32_t* cells = Profile::playerMatrixData.classicMatrix;
    EXPECT_EQ(cells[0], 0);
    EXPECT_EQ(cells[1], 1);
    EXPECT_EQ(cells[2], -1);
    EXPECT_EQ(cells[3], 3);
    EXPECT_EQ(cells[12], 4);
    EXPECT_EQ(cells[13], -1);
    EXPECT_EQ(Profile::playerData.classicCurScore, 120);
    EXPECT_EQ(Profile::playerData.classicMaxScore, 120);
    EXPECT_TRUE(Profile::classicMatrixProgressValid);
}

TEST(BoardLifetime, AnOlderLayerGoingAwayLeavesTheNewerLayersPointer) {
    BoardFixture f;
    ClassicModeLayer* first = f.startClassic();
    ASSERT_NE(first, nullptr);
    gf::Ref<ClassicModeLayer> keepFirst(first);
    f.h.engine.replaceScene(ClassicModeLayer::createScene());
    f.h.frames(1);
    ClassicModeLayer* second = gClassicWorkingLayer.get();
    ASSERT_NE(second, first);
    keepFirst.reset();  // the first layer is destroyed now, after the second one took the pointer
    EXPECT_EQ(gClassicWorkingLayer.get(), second);
    f.h.engine.replaceScene(gf::Scene::create());
    f.h.frames(1);
    EXPECT_EQ(gClassicWorkingLayer.get(), nullptr);
    EXPECT_EQ(gClassicWorkingLayer.savable(), nullptr);
}

TEST(BoardLifetime, ALayerGoingAwayMidBurstHandsEveryTileAndParticleBack) {
    BoardFixture f;
    f.pool->InitPool();
    ClassicModeLayer* layer = f.startClassic();
    BoardFixture::setBoard(layer, {"000000", "123412"});
    f.tapCell(layer, 1, 0);
    f.h.frames(10);  // some tiles burst, some still wait
    f.h.engine.replaceScene(gf::Scene::create());
    f.h.frames(2);
    int tiles = 0, particles = 0;
    for (int i = 0; i < 6; ++i) {
        tiles += f.pool->elementCount(i);
        particles += f.pool->particleCount(i);
    }
    EXPECT_EQ(tiles, 168);  // every tile of the dealt board, 12 of them lent again by setBoard
    EXPECT_GE(particles, 2);
    f.h.seconds(4);  // nothing of the old layer runs any more
}

}  // namespace
