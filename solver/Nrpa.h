// A second search for a board's best score: nested rollout policy adaptation. Games are played
// to the end by a policy, a weight for every move code (a group's colour and the cells it covers),
// that picks each move with a chance in proportion to the group's size times the exponential of
// its weight, and leaves the most frequent colour alone while another group is left. Each level
// of the search plays the level below it again and again and after each game moves its policy
// towards the best game it has seen, so that the games it plays come ever closer to that game and
// search around it. The top level runs as many games of the level below at once as there are
// threads, all from the same policy, and starts again with a fresh policy after a number of
// rounds; the best game of all is kept.
#pragma once

#include <vector>

#include "solver/Solver.h"

namespace gf::solver {

struct NrpaOptions {
    // The level of the games each top-level round plays on every thread (0: single games, each
    // round then moving the policy once towards the best); below 0 chooses from the budget.
    int level = -1;
    // Games of the level below a level plays before it returns (at the top level: the rounds
    // before it starts again with a fresh policy).
    int iterations = 100;
    // How far each step moves the policy towards the best game.
    double alpha = 1.0;
    // The chance given to a group of the colour left alone (the most frequent one at the start)
    // while another group is left, next to 1 for any other: 0 never breaks it up early.
    double tabuWeight = 0.0;
    // With a known game to start from: 0 keeps it only as the answer to beat (the search goes its
    // own way); above 0, each top level begins from it as its best game and moves its policy this
    // many times towards it.
    int startAdapts = 0;
};

// The best game the search finds within `limits`. `start` (optional) is a game known already:
// the search begins from it and never answers worse. With a node budget the result depends only
// on the seed, the budget and the number of threads.
Solution solveNrpa(const rules::Board& board, RuleSet rules, const SolveLimits& limits, const NrpaOptions& options = {},
                   const std::vector<Move>* start = nullptr);

// Both searches in turn: the beam search with half the budget, then this one with the rest from
// the beam's best game (the two often find their best on different boards).
Solution solveBeamThenNrpa(const rules::Board& board, RuleSet rules, const SolveLimits& limits,
                           const NrpaOptions& options = {});

}  // namespace gf::solver
