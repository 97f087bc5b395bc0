// Reading boards from a text file: rows of colour digits, top row first; a line starting with '#'
// ends one board and begins the next; lines starting with ';' are comments.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "rules/Board.h"

namespace gf::solver {

// One board as read: cells[row * cols + col] is the colour (0 to 4), row 0 the bottom row.
struct Position {
    int rows = 0;
    int cols = 0;
    std::vector<int> cells;
    int at(int row, int col) const { return cells[static_cast<std::size_t>(row * cols + col)]; }
    // The board of the rules holding these tiles.
    rules::Board board() const;
};

struct PositionFile {
    std::vector<Position> positions;
    std::string error;  // one line naming the file and the line; empty when the file was good

    // Reads every board of `in`; `name` is how errors call the file ("-" for standard input).
    static PositionFile read(std::istream& in, const std::string& name, int maxRows, int maxCols);
};

}  // namespace gf::solver
