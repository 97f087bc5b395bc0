// glimmerfold --solve: the best scores the solver finds for the boards of a file.
#pragma once

#include <iosfwd>

#include "runner/Options.h"

namespace gf::desktop {

// Reads the boards (from `in` when the file is "-"), solves each in turn and prints the scores,
// the moves and the total to `out`. Returns the exit status: 0, or 2 after one line on `err` for
// a file that cannot be read or holds a bad board.
int runSolve(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace gf::desktop
