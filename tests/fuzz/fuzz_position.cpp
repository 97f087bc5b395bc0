// Fuzzes the solver's position files: any text is read as boards. A file is either good (every
// board has rows and columns within the limits and only colours 0 to 4, as many cells as rows
// times columns) or refused with one error that names the file; a good file written back in the
// same format reads back to the same boards.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "solver/PositionFile.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
constexpr int kMaxRows = 14, kMaxCols = 12;

// The format the reader takes: rows of colour digits, top row first; '#' between boards.
std::string written(const gf::solver::PositionFile& file) {
    std::string out;
    for (std::size_t i = 0; i < file.positions.size(); ++i) {
        if (i > 0) out += "#\n";
        const auto& p = file.positions[i];
        for (int row = p.rows - 1; row >= 0; --row) {
            for (int col = 0; col < p.cols; ++col) out += static_cast<char>('0' + p.at(row, col));
            out += '\n';
        }
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    gf::fuzz::quietLog();
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes), size));
    auto file = gf::solver::PositionFile::read(in, "fuzz.pos", kMaxRows, kMaxCols);
    if (!file.error.empty()) {
        if (file.error.rfind("fuzz.pos", 0) != 0 || file.error.find('\n') != std::string::npos) __builtin_trap();
        return 0;
    }
    for (const auto& p : file.positions) {
        if (p.rows < 1 || p.rows > kMaxRows || p.cols < 1 || p.cols > kMaxCols) __builtin_trap();
        if (p.cells.size() != static_cast<std::size_t>(p.rows * p.cols)) __builtin_trap();
        for (int c : p.cells)
            if (c < 0 || c > 4) __builtin_trap();
    }
    std::istringstream back(written(file));
    auto again = gf::solver::PositionFile::read(back, "fuzz.pos", kMaxRows, kMaxCols);
    if (!again.error.empty() || again.positions.size() != file.positions.size()) __builtin_trap();
    for (std::size_t i = 0; i < file.positions.size(); ++i)
        if (again.positions[i].rows != file.positions[i].rows || again.positions[i].cells != file.positions[i].cells)
            __builtin_trap();
    return 0;
}
