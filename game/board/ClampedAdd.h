// Sums of scores and levels that never wrap round. The numbers a game starts from come from the
// stored profile, which a damaged file can fill with anything up to the largest 32-bit value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

inline std::int32_t clampedAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}
