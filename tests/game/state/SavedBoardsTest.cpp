// The saved-board record, its scans, resets and progress flags, and the undo history's parts.
#include <gtest/gtest.h>

#include "tests/game/StateFixture.h"

namespace gf::test {
namespace {

class SavedBoardsTest : public StateTest {};

TEST_F(SavedBoardsTest, NewRecordIsEmptyAndStoredAtItsOffsets) {
    MatrixData m;
    for (int v : m.casualMatrix) ASSERT_EQ(v, -1);
    for (int v : m.classicMatrix) ASSERT_EQ(v, -1);
    for (int v : m.surviveMatrix) ASSERT_EQ(v, -1);

    GameManage::getInstance();
    GameManage::playerMatrixData.casualMatrix[9 * 10 + 9] = 4;   // cell index 99
    GameManage::playerMatrixData.classicMatrix[0] = 1;           // cell index 100
    GameManage::playerMatrixData.surviveMatrix[13 * 12 + 11] = 5;  // cell index 435, a stone
    GameManage::saveData();
    std::string bytes = *h.store.getBytes("mtdata");
    ASSERT_EQ(bytes.size(), 1744u);
    auto at = [&](int cell) { return static_cast<unsigned char>(bytes[static_cast<std::size_t>(cell) * 4]); };
    EXPECT_EQ(at(99), 4);
    EXPECT_EQ(at(100), 1);
    EXPECT_EQ(at(435), 5);
    EXPECT_EQ(at(98), 0xff);
}

TEST_F(SavedBoardsTest, ScansFindALoneTileInTheLastCell) {
    GameManage::getInstance();
    EXPECT_FALSE(GameManage::validMatrixData());
    EXPECT_FALSE(GameManage::validClassicMatrixData());
    EXPECT_FALSE(GameManage::validSurviveMatrixData());
    GameManage::playerMatrixData.casualMatrix[99] = 0;
    GameManage::playerMatrixData.classicMatrix[167] = 3;
    GameManage::playerMatrixData.surviveMatrix[167] = 5;
    EXPECT_TRUE(GameManage::validMatrixData());
    EXPECT_TRUE(GameManage::validClassicMatrixData());
    EXPECT_TRUE(GameManage::validSurviveMatrixData());
    EXPECT_FALSE(GameManage::classicMatrixProgressValid) << "flags change only at the next save";
    GameManage::saveData();
    EXPECT_TRUE(GameManage::matrixProgressValid && GameManage::classicMatrixProgressValid &&
                GameManage::surviveMatrixProgressValid);

    GameManage::resetClassicMatrixData();
    GameManage::resetSurviveMatrixData();
    EXPECT_FALSE(GameManage::validClassicMatrixData() || GameManage::validSurviveMatrixData());
    EXPECT_TRUE(GameManage::classicMatrixProgressValid && GameManage::surviveMatrixProgressValid)
        << "these resets leave the flags alone";
    EXPECT_TRUE(GameManage::validMatrixData()) << "each reset empties only its own board";
}

TEST_F(SavedBoardsTest, LevelProgressAloneCountsAndResetClearsItUntilTheNextSave) {
    GameManage::getInstance();
    int writes = h.store.writeCount;
    GameManage::playerData.curLevel = 3;
    GameManage::resetMatrixData();
    EXPECT_EQ(h.store.writeCount, writes) << "resets do not save";
    EXPECT_FALSE(GameManage::matrixProgressValid);
    GameManage::saveData();
    EXPECT_TRUE(GameManage::matrixProgressValid);
    GameManage::setCurLevel(1);
    EXPECT_FALSE(GameManage::matrixProgressValid);
}

TEST_F(SavedBoardsTest, ShortStoredBoardsLeaveZeroCellsThatReadAsTiles) {
    h.store.setBytes("mtdata", std::string(400, '\xff'));  // only the level-mode board
    GameManage::getInstance();
    GameManage::loadData();
    EXPECT_EQ(GameManage::playerMatrixData.casualMatrix[99], -1);
    EXPECT_EQ(GameManage::playerMatrixData.classicMatrix[0], 0);
    EXPECT_TRUE(GameManage::classicMatrixProgressValid);
    EXPECT_FALSE(GameManage::matrixProgressValid);
}

}  // namespace
}  // namespace gf::test
