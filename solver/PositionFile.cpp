// Reading boards from a text file.
#include "solver/PositionFile.h"

#include <algorithm>
#include <array>

namespace gf::solver {

namespace {
constexpr std::size_t kMostBoards = 100000;

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
    return s.substr(b);
}
}  // namespace

rules::Board Position::board() const {
    rules::Board board(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) board.set(r, c, static_cast<rules::Tile>(at(r, c)));
    return board;
}

PositionFile PositionFile::read(std::istream& in, const std::string& name, int maxRows, int maxCols) {
    PositionFile f;
    std::vector<std::string> rows;  // the rows of the board being read, top first
    int firstLine = 0;              // the line of its top row
    std::size_t rowsOver = 0;       // its rows past maxRows
    auto fail = [&](int line, const std::string& what) {
        f.positions.clear();
        f.error = name + ":" + std::to_string(line) + ": " + what;
    };
    // Turns the rows read so far into a board; false after an error.
    auto finish = [&](int line) {
        if (rows.empty()) return true;
        if (rowsOver > 0) {
            fail(firstLine, "a board has at most " + std::to_string(maxRows) + " rows, this one " +
                                std::to_string(rows.size() + rowsOver));
            return false;
        }
        Position p;
        p.rows = static_cast<int>(rows.size());
        p.cols = static_cast<int>(rows[0].size());
        p.cells.resize(static_cast<std::size_t>(p.rows * p.cols));
        for (int r = 0; r < p.rows; ++r)
            for (int c = 0; c < p.cols; ++c) p.cells[static_cast<std::size_t>(r * p.cols + c)] = rows[p.rows - 1 - r][c] - '0';
        f.positions.push_back(std::move(p));
        rows.clear();
        (void)line;
        return true;
    };
    std::string raw;
    int line = 0;
    // No row is longer than this, nor any sensible comment: a longer line is not a board file
    // (a device, a binary file), and reading on would hold it all in memory.
    constexpr std::streamsize kLongestLine = 1024;
    std::array<char, kLongestLine + 2> buffer{};
    for (;;) {
        in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.bad() || (in.fail() && in.eof())) break;
        ++line;
        if (in.fail()) {
            fail(line, "a line longer than " + std::to_string(kLongestLine) + " characters: not a file of boards");
            return f;
        }
        // (the count includes the newline, unless the file ended first)
        raw.assign(buffer.data(), static_cast<std::size_t>(in.gcount() - (in.eof() ? 0 : 1)));
        std::string s = trimmed(raw);
        if (!s.empty() && s[0] == ';') continue;
        if (!s.empty() && s[0] == '#') {
            if (!finish(line)) return f;
            continue;
        }
        if (s.empty()) continue;
        for (char ch : s) {
            if (ch < '0' || ch > '4') {
                fail(line, std::string("'") + ch + "' is not a colour (a row holds the digits 0 to 4)");
                return f;
            }
        }
        if (static_cast<int>(s.size()) > maxCols) {
            fail(line, "a row has at most " + std::to_string(maxCols) + " tiles, this one " + std::to_string(s.size()));
            return f;
        }
        if (f.positions.size() >= kMostBoards) {
            fail(line, "a file holds at most " + std::to_string(kMostBoards) + " boards");
            return f;
        }
        if (rows.empty()) {
            firstLine = line;
        } else if (s.size() != rows[0].size()) {
            fail(line, "this row has " + std::to_string(s.size()) + " tiles, the rows above it " +
                           std::to_string(rows[0].size()));
            return f;
        }
        // Rows past the most a board has are only counted, for the error.
        if (static_cast<int>(rows.size()) < maxRows) rows.push_back(s);
        else ++rowsOver;
    }
    if (in.bad()) {
        fail(line + 1, "cannot be read");
        return f;
    }
    if (!finish(line)) return f;
    if (f.positions.empty()) f.error = name + ": holds no board (rows of the digits 0 to 4)";
    return f;
}

}  // namespace gf::solver
