// The modes' rules.
#include "play/ModeRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace play {

namespace {
// Levels 1 to 29.
constexpr std::int32_t kLevelTargets[29] = {
    1000,  3000,  5500,  8000,  10000, 12500, 15000, 17000, 19500, 22000, 25000, 27500, 30500, 33500, 36000,
    39500, 42500, 45000, 48000, 51000, 54500, 57500, 61000, 64500, 67500, 71000, 74500, 77000, 80500};
}  // namespace

int ModeRules::levelTarget(int level) {
    if (level <= 0) return 0;
    if (level <= 29) return kLevelTargets[level - 1];
    // Worked in 64 bits, as the linear part outgrows an int at very high levels; the result is
    // then capped.
    const std::int64_t n = level;
    // The pieces meet: level 30 gives 84500, and at level 81 the quadratic gives 3500 * 51 + 84500
    // = 263000, where the linear part starts.
    const std::int64_t target = n <= 81 ? (10 * n + 2690) * (n - 30) + 84500 : 263000 + 4000 * (n - 81);
    return static_cast<int>(std::min<std::int64_t>(target, std::numeric_limits<std::int32_t>::max()));
}

int ModeRules::levelCoins(int levelPoints, int tilesLeft) {
    int coins = static_cast<int>(std::floor(levelPoints / 1000.0 + 0.5));
    // 2500 points round to 3 coins, so an empty board pays 13; with 3 tiles left, 8000 points pay
    // 5, not 8.
    if (tilesLeft == 0) coins += 10;
    else if (tilesLeft <= 5) coins = 5;
    return coins;
}

}  // namespace play
