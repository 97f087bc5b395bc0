// What every fuzz target shares: a quiet log.
#pragma once

#include "engine/core/Log.h"

namespace gf::fuzz {

// Pictures named by a fuzzed file do not exist; their warnings would drown the fuzzer's output.
inline void quietLog() {
    static const bool once = [] {
        setLogThreshold(static_cast<LogPriority>(100));
        return true;
    }();
    (void)once;
}

}  // namespace gf::fuzz
