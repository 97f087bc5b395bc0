// The saved-board record.
#include "game/state/SavedBoards.h"

#include <algorithm>
#include <iterator>

// Sets each cell to -1, because the arrays have no initializers and 0 would mean a coloured tile.
SavedBoards::SavedBoards() {
    std::fill(std::begin(casualMatrix), std::end(casualMatrix), -1);
    std::fill(std::begin(classicMatrix), std::end(classicMatrix), -1);
    std::fill(std::begin(surviveMatrix), std::end(surviveMatrix), -1);
}
