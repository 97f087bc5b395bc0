// What sets the three modes apart, as rules a session applies: how stones take part, whether the
// history is kept for undo, how a board ends (the end bonus, the level's target and coins, or the
// survival mode's stones and new tiles). No engine.
#pragma once

#include <cstdint>

#include "rules/Board.h"

namespace play {

// The three modes, numbered as the game stores and reports them.
enum class Mode : std::uint8_t { Level = 0, Classic = 1, Survival = 2 };

struct ModeRules {
    Mode mode = Mode::Classic;

    // Survival's stones burst with nothing and never count as a move; elsewhere no board has
    // stones, and the move test takes them as a sixth colour.
    rules::Stones stones() const { return mode == Mode::Survival ? rules::Stones::Inert : rules::Stones::Match; }
    // The classic and survival modes keep the positions before each burst for undo and redo.
    bool keepsHistory() const { return mode != Mode::Level; }
    // A board without moves pays the end bonus for the tiles left (survival turns them to stone
    // instead, or ends).
    bool paysEndBonus() const { return mode != Mode::Survival; }
    // Survival turns a board without moves to stone and deals new tiles when this many cells or
    // more are empty; with fewer the game is over.
    static constexpr int kEmptyCellsForStones = 2;

    // The level mode's target score of `level` (from 1): a table up to level 29, then a quadratic
    // rise to level 81, then 4000 more a level. Level 0 and below need nothing.
    static int levelTarget(int level);
    // The coins a level pays at its end, for `levelPoints` points its bursts made and `tilesLeft`
    // tiles left: ⌊levelPoints / 1000 + 0.5⌋, 10 more for an empty board, exactly 5 for 1 to 5
    // tiles left.
    static int levelCoins(int levelPoints, int tilesLeft);
};

}  // namespace play
