// Reading boards from the text the solver takes: rows of digits, top row first, '#' between boards.
#include <gtest/gtest.h>

#include <sstream>

#include "solver/PositionFile.h"

namespace {

using gf::solver::PositionFile;

PositionFile read(const std::string& text) {
    std::istringstream in(text);
    return PositionFile::read(in, "boards.txt", 15, 15);
}

TEST(PositionFile, BoardsAreReadTopRowFirstWithCommentsAndSeparators) {
    const PositionFile f = read("; a comment line\n012\n340\n# the next board\n\n11\r\n22\n#\n");
    ASSERT_TRUE(f.error.empty()) << f.error;
    ASSERT_EQ(f.positions.size(), 2u);
    const auto& a = f.positions[0];
    EXPECT_EQ(a.rows, 2);
    EXPECT_EQ(a.cols, 3);
    EXPECT_EQ(a.at(0, 0), 3) << "the last line is the bottom row";
    EXPECT_EQ(a.at(1, 2), 2);
    EXPECT_EQ(f.positions[1].at(0, 1), 2) << "a line ending in CR LF reads as one without";
}

TEST(PositionFile, BadBoardsGetOneLineNamingTheFileAndTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"012\n01\n", "boards.txt:2: this row has 2 tiles, the rows above it 3"},
        {"012\n#\n0152\n", "boards.txt:3: '5' is not a colour (a row holds the digits 0 to 4)"},
        {"01x\n", "boards.txt:1: 'x' is not a colour (a row holds the digits 0 to 4)"},
        {"0123401234012340\n", "boards.txt:1: a row has at most 15 tiles, this one 16"},
        {"", "boards.txt: holds no board (rows of the digits 0 to 4)"},
        {"; only a comment\n#\n\n", "boards.txt: holds no board (rows of the digits 0 to 4)"},
    };
    for (const auto& c : cases) {
        const PositionFile f = read(c.text);
        EXPECT_EQ(f.error, c.error) << c.text;
        EXPECT_TRUE(f.positions.empty());
    }
    std::string tall;
    for (int i = 0; i < 16; ++i) tall += "01\n";
    EXPECT_EQ(read(tall).error, "boards.txt:1: a board has at most 15 rows, this one 16");
}

}  // namespace
