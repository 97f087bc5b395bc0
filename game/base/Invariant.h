// GF_INVARIANT(condition): states a rule the game's code keeps, such as "a board in play has the
// element pool". A broken one is a bug, not a situation to handle: the program says which
// condition failed where, and stops, in every build.
#pragma once

[[noreturn]] void gfInvariantBroken(const char* condition, const char* file, int line);

#define GF_INVARIANT(condition) ((condition) ? static_cast<void>(0) : gfInvariantBroken(#condition, __FILE__, __LINE__))
