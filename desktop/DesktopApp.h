// Puts the program together: the engine, its backends, the game, and the loop that drives them.
#pragma once

#include "runner/Options.h"

namespace gf::desktop {

// Runs the program as the options say; returns the process exit code.
int runProgram(const Options& options);

}  // namespace gf::desktop
