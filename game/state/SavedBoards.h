// The saved boards of the three modes (1744 bytes, stored byte for byte as the settings value
// "mtdata"). Each board is row-major, row 0 the bottom row; -1 is an empty cell, else the kind
// of the tile standing there (0 to 4 the colours, 5 a stone).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct SavedBoards {
    static constexpr int kCasualCells = 10 * 10;
    static constexpr int kClassicCells = 14 * 12;
    static constexpr int kSurviveCells = 14 * 12;

    // Every cell empty.
    SavedBoards();

    std::int32_t casualMatrix[kCasualCells];    // level mode: cell (r, c) at r * 10 + c
    std::int32_t classicMatrix[kClassicCells];  // classic mode: cell (r, c) at r * 12 + c
    std::int32_t surviveMatrix[kSurviveCells];  // survival mode: cell (r, c) at r * 12 + c
};

static_assert(sizeof(SavedBoards) == 1744, "the saved-board record is 1744 bytes");
static_assert(std::is_trivially_copyable_v<SavedBoards> && std::is_standard_layout_v<SavedBoards>);
static_assert(offsetof(SavedBoards, classicMatrix) == 400 && offsetof(SavedBoards, surviveMatrix) == 1072);
static_assert(std::endian::native == std::endian::little, "records are stored little-endian byte for byte");
