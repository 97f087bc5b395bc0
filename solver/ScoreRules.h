// The two ways a game is scored: the rules puzzle solvers are compared under, and our own game's.
#pragma once

#include <optional>
#include <string>

#include "rules/Board.h"

namespace gf::solver {

enum class RuleSet {
    // A group of n scores (n − 2)²; an emptied board adds 1000, otherwise each colour with c > 2
    // tiles left takes (c − 2)² off.
    Standard,
    // The game's own: 5 × n² per group, then the bonus for the tiles left (2000 − 20 × n², none
    // from ten tiles on).
    Glimmerfold,
    // The game's groups without the end bonus: the survival mode's first board, which ends in
    // stones instead.
    GlimmerfoldNoEnd,
};

std::optional<RuleSet> ruleSetNamed(const std::string& name);
const char* nameOf(RuleSet rules);

// The points of a burst of `tiles` tiles.
inline long burstScore(RuleSet rules, int tiles) {
    if (rules != RuleSet::Standard) return rules::burstPoints(tiles);
    return static_cast<long>(tiles - 2) * (tiles - 2);
}

// The points the end of the game adds (or takes), with `perColour[k]` tiles of colour k left
// (stones are not counted).
inline long endScore(RuleSet rules, const int (&perColour)[rules::kColourCount]) {
    int left = 0;
    long penalty = 0;
    for (int count : perColour) {
        left += count;
        if (count > 2) penalty += static_cast<long>(count - 2) * (count - 2);
    }
    if (rules == RuleSet::GlimmerfoldNoEnd) return 0;
    if (rules == RuleSet::Glimmerfold) return rules::endBonus(left);
    return left == 0 ? 1000 : -penalty;
}

long endScore(RuleSet rules, const rules::Board& board);

}  // namespace gf::solver
