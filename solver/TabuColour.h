// The "tabu colour" of a board: its most frequent colour, which both searches leave alone while any
// other group remains, so that it can be burst late in one large group.
#pragma once

#include "rules/Board.h"

namespace gf::solver {

// The colour with the most tiles in `masks` (one mask a colour); the lowest such colour on a tie.
inline int tabuColour(const rules::CellMask (&masks)[rules::kColourCount]) {
    int tabu = 0;
    for (int k = 1; k < rules::kColourCount; ++k)
        if (masks[k].count() > masks[tabu].count()) tabu = k;
    return tabu;
}

}  // namespace gf::solver
