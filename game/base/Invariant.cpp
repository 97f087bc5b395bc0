// A broken invariant stops the program.
#include "game/base/Invariant.h"

#include <cstdlib>

#include "engine/core/Log.h"

void gfInvariantBroken(const char* condition, const char* file, int line) {
    gf::logPrint(gf::LogPriority::Error, "invariant", "%s:%d: %s does not hold", file, line, condition);
    std::abort();
}
