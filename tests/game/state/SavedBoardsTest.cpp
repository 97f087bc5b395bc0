// The saved-board record, its scans, resets and progress flags, and the undo history's parts.
#include <gtest/gtest.h>

#include "tests/game/StateFixture.h"

namespace gf::test {
namespace {

class SavedBoardsTest : public StateTest {};

TEST_F(SavedBoardsTest, NewRecordIsEmptyAndStoredAtItsOffsets) {
    SavedBoards m;
    for (int v : m.casualMatrix) ASSERT_EQ(v, -1);
    for (int v : m.classicMatrix) ASSERT_EQ(v, -1);
    for (int v : m.surviveMatrix) ASSERT_EQ(v, -1);

    Profile::getInstance();
    Profile::playerMatrixData.casualMatrix[9 * 10 + 9] = 4;   // cell index 99
    Profile::playerMatrixData.classicMatrix[0] = 1;           // cell index 100
    Profile::playerMatrixData.surviveMatrix[13 * 12 + 11] = 5;  // cell index 435, a stone
    Profile::saveData();
    std::string bytes = *h.store.getBytes("mtdata");
    ASSERT_EQ(bytes.size(), 1744u);
    auto at = [&](int cell) { return static_cast<unsigned char>(bytes[static_cast<std::size_t>(cell) * 4]); };
    EXPECT_EQ(at(99), 4);
    EXPECT_EQ(at(100), 1);
    EXPECT_EQ(at(435), 5);
    EXPECT_EQ(at(98), 0xff);
}

TEST_F(SavedBoardsTest, ScansFindALoneTileInTheLastCell) {
    Profile::getInstance();
    EXPECT_FALSE(Profile::validMatrixData());
    EXPECT_FALSE(Profile::validClassicMatrixData());
    EXPECT_FALSE(Profile::validSurviveMatrixData());
    Profile::playerMatrixData.casualMatrix[99] = 0;
    Profile::playerMatrixData.classicMatrix[167] = 3;
    Profile::playerMatrixData.surviveMatrix[167] = 5;
    EXPECT_TRUE(Profile::validMatrixData());
    EXPECT_TRUE(Profile::validClassicMatrixData());
    EXPECT_TRUE(Profile::validSurviveMatrixData());
    EXPECT_FALSE(Profile::classicMatrixProgressValid) << "flags change only at the next save";
    Profile::saveData();
    EXPECT_TRUE(Profile::matrixProgressValid && Profile::classicMatrixProgressValid &&
                Profile::surviveMatrixProgressValid);

    Profile::resetClassicMatrixData();
    Profile::resetSurviveMatrixData();
    EXPECT_FALSE(Profile::validClassicMatrixData() || Profile::validSurviveMatrixData());
    EXPECT_TRUE(Profile::classicMatrixProgressValid && Profile::surviveMatrixProgressValid)
        << "these resets leave the flags alone";
    EXPECT_TRUE(Profile::validMatrixData()) << "each reset empties only its own board";
}

TEST_F(SavedBoardsTest, LevelProgressAloneCountsAndResetClearsItUntilTheNextSave) {
    Profile::getInstance();
    int writes = h.store.writeCount;
    Profile::playerData.curLevel = 3;
    Profile::resetMatrixData();
    EXPECT_EQ(h.store.writeCount, writes) << "resets do not save";
    EXPECT_FALSE(Profile::matrixProgressValid);
    Profile::saveData();
    EXPECT_TRUE(Profile::matrixProgressValid);
    Profile::setCurLevel(1);
    EXPECT_FALSE(Profile::matrixProgressValid);
}

TEST_F(SavedBoardsTest, ShortStoredBoardsLeaveZeroCellsThatReadAsTiles) {
    h.store.setBytes("mtdata", std::string(400, '\xff'));  // only the level-mode board
    Profile::getInstance();
    Profile::loadData();
    EXPECT_EQ(Profile::playerMatrixData.casualMatrix[99], -1);
    EXPECT_EQ(Profile::playerMatrixData.classicMatrix[0], 0);
    EXPECT_TRUE(Profile::classicMatrixProgressValid);
    EXPECT_FALSE(Profile::matrixProgressValid);
}

}  // namespace
}  // namespace gf::test
