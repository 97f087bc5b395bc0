// Nested rollout policy adaptation over the board's rules, played with colour masks.
#include "solver/Nrpa.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>

#include "solver/Random.h"
#include "solver/TabuColour.h"
#include "solver/WorkerPool.h"

namespace gf::solver {

using rules::Board;
using rules::CellMask;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kColours = rules::kColourCount;

// The code of a move: its colour and the cells of its group, as they stand.
std::uint64_t codeOf(const CellMask& group, int colour) {
    const std::uint64_t h = group.w[0] * 0x9e3779b97f4a7c15ull + group.w[1] * 0xc2b2ae3d27d4eb4full +
                            group.w[2] * 0x165667b19e3779f9ull + group.w[3] * 0xd6e8feb86659fd93ull +
                            static_cast<std::uint64_t>(colour);
    return mix(h) | 1;  // 0 marks a free slot of the policy
}

int lowestBit(const CellMask& m) {
    for (int word = 0; word < 4; ++word)
        if (m.w[word]) return word * 64 + __builtin_ctzll(m.w[word]);
    return -1;
}

// The weights of the move codes: an open-addressed table holding each weight and its exponential
// (the games read the exponential; only adapting writes). A code not in it has weight 0.
class Policy {
public:
    Policy() : slots_(kInitial) {}

    float expWeight(std::uint64_t code) const {
        for (std::size_t i = (code >> 32) & mask();; i = (i + 1) & mask()) {
            const Slot& s = slots_[i];
            if (s.key == code) return s.e;
            if (s.key == 0) return 1.0f;
        }
    }
    void add(std::uint64_t code, float delta) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        Slot& s = find(code);
        s.w += delta;
        s.e = std::exp(s.w);
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        float w = 0.0f;
        float e = 1.0f;
    };
    static constexpr std::size_t kInitial = 4096;
    std::size_t mask() const { return slots_.size() - 1; }
    Slot& find(std::uint64_t code) {
        for (std::size_t i = (code >> 32) & mask();; i = (i + 1) & mask()) {
            Slot& s = slots_[i];
            if (s.key == code) return s;
            if (s.key == 0) {
                s.key = code;
                ++used_;
                return s;
            }
        }
    }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        used_ = 0;
        for (const Slot& s : old)
            if (s.key) {
                Slot& n = find(s.key);
                n.w = s.w;
                n.e = s.e;
            }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// A game as the policy saw it: the cells tapped, and at every step the codes and prior chances of
// the moves it could choose from and which it chose, for adapting the policy towards it.
struct Line {
    long score = LONG_MIN;
    std::vector<std::uint8_t> cells;
    std::vector<std::uint64_t> codes;
    std::vector<float> priors;
    std::vector<std::uint32_t> stepEnd;  // where each step's moves end in codes
    std::vector<std::uint16_t> chosen;   // the move taken, counted within its step

    void clear() {
        score = LONG_MIN;
        cells.clear();
        codes.clear();
        priors.clear();
        stepEnd.clear();
        chosen.clear();
    }
};

class Search {
public:
    Search(const Board& start, RuleSet rules, const SolveLimits& limits, const NrpaOptions& options)
        : start_(start), rules_(rules), limits_(limits), options_(options), pool_(threadsFor(limits.threads)),
          begin_(Clock::now()) {
        deadline_ = begin_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.seconds));
        CellMask masks[kColours];
        start_.colourMasks(masks);
        tabu_ = tabuColour(masks);
        for (int n = 0; n <= rules::kMaxCells; ++n) prior_[n] = static_cast<float>(n);
    }

    Solution run(const std::vector<Move>* start);

private:
    bool outOfTime() const {
        return Clock::now() >= deadline_ || (limits_.cancel && limits_.cancel->load(std::memory_order_relaxed));
    }
    double elapsed() const { return std::chrono::duration<double>(Clock::now() - begin_).count(); }

    // Plays a game from the start to its end into `line`: each move drawn by `policy`, or, when
    // `follow` is given, the group holding each cell of it in turn (the game stops where they end
    // or a cell holds no group).
    void play(const Policy& policy, Random& random, Line& line, long long& nodes,
              const std::vector<std::uint8_t>* follow) const;
    void adapt(Policy& policy, const Line& best, std::vector<float>& scratch) const;
    // One level of the search from `policy` (changed); `best` is its best game. Returns false
    // when it was cut short by the clock.
    bool level(int level, Policy& policy, Random& random, Line& best, Line& scratch, long long& nodes,
               std::vector<float>& adaptScratch) const;
    // The level of the games each piece of a round plays, for a budget of `gamesPerPiece` games.
    int chooseLevel(double gamesPerPiece) const;

    const Board start_;
    const RuleSet rules_;
    const SolveLimits limits_;
    const NrpaOptions options_;
    WorkerPool pool_;
    Clock::time_point begin_, deadline_;
    int tabu_ = 0;
    float prior_[rules::kMaxCells + 1];
};

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
void Search::play(const Policy& policy, Random& random, Line& line, long long& nodes,
                  const std::vector<std::uint8_t>* follow) const {
    line.clear();
    Board board = start_;
    CellMask masks[kColours];
    board.colourMasks(masks);
    const int cols = board.cols();
    const float tabuWeight = static_cast<float>(options_.tabuWeight);
    CellMask groups[rules::kMaxGroups];
    float weights[rules::kMaxGroups];
    long points = 0;
    bool ended = false;
    for (std::size_t step = 0;; ++step) {
        CellMask paired[kColours];
        bool others = false;
        for (int k = 0; k < kColours; ++k) {
            paired[k] = masks[k].paired();
            if (k != tabu_ && !paired[k].empty()) others = true;
        }
        int wanted = -1;
        int wantedColour = -1;
        if (follow && step < follow->size()) {
            const int cell = (*follow)[step];
            wanted = CellMask::bitOf(cell / cols, cell % cols);
            for (int k = 0; k < kColours; ++k)
                if (paired[k].test(wanted)) wantedColour = k;
        }
        int count = 0;
        float total = 0;
        int take = -1;
        for (int k = 0; k < kColours; ++k) {
            float colourWeight = 1.0f;
            if (k == tabu_ && others) {
                colourWeight = tabuWeight;
                // A known game may break it up early; the policy then learns the chance of it.
                if (colourWeight == 0.0f && wantedColour != k) continue;
                if (colourWeight == 0.0f) colourWeight = 1e-6f;
            }
            CellMask rest = paired[k];
            while (!rest.empty()) {
                const CellMask group = masks[k].floodFrom(lowestBit(rest));
                rest = rest.without(group);
                const std::uint64_t code = codeOf(group, k);
                const float prior = colourWeight * prior_[group.count()];
                const float weight = prior * policy.expWeight(code);
                if (k == wantedColour && group.test(wanted)) take = count;
                groups[count] = group;
                weights[count] = weight;
                line.codes.push_back(code);
                line.priors.push_back(prior);
                total += weight;
                ++count;
            }
        }
        if (count == 0) {
            ended = true;
            break;
        }
        if (follow && take < 0) break;  // the known game ends here, or taps no group
        if (take < 0) {
            // Drawn in proportion to the weights; a draw past the last (rounding) takes the last.
            float draw = random.unit() * total;
            take = count - 1;
            for (int i = 0; i < count; ++i) {
                draw -= weights[i];
                if (draw < 0) {
                    take = i;
                    break;
                }
            }
        }
        const CellMask& group = groups[take];
        const int bit = lowestBit(group);
        line.cells.push_back(static_cast<std::uint8_t>((bit >> 4) * cols + (bit & 15)));
        line.stepEnd.push_back(static_cast<std::uint32_t>(line.codes.size()));
        line.chosen.push_back(static_cast<std::uint16_t>(take));
        points += burstScore(rules_, group.count());
        board.burstMask(group);
        board.colourMasks(masks);
        ++nodes;
    }
    if (ended) {
        int perColour[kColours];
        for (int k = 0; k < kColours; ++k) perColour[k] = masks[k].count();
        points += endScore(rules_, perColour);
    }
    // The moves looked at for a step that was not taken (a known game that ends early) go.
    line.codes.resize(line.stepEnd.empty() ? 0 : line.stepEnd.back());
    line.priors.resize(line.codes.size());
    line.score = points;
}

void Search::adapt(Policy& policy, const Line& best, std::vector<float>& scratch) const {
    // Every step's chances from the policy as it was, then the changes.
    scratch.resize(best.codes.size());
    std::uint32_t begin = 0;
    for (std::uint32_t end : best.stepEnd) {
        float z = 0;
        for (std::uint32_t m = begin; m < end; ++m) {
            scratch[m] = best.priors[m] * policy.expWeight(best.codes[m]);
            z += scratch[m];
        }
        for (std::uint32_t m = begin; m < end; ++m) scratch[m] /= z;
        begin = end;
    }
    const float alpha = static_cast<float>(options_.alpha);
    begin = 0;
    for (std::size_t step = 0; step < best.stepEnd.size(); ++step) {
        const std::uint32_t end = best.stepEnd[step];
        const std::uint32_t chosen = begin + best.chosen[step];
        for (std::uint32_t m = begin; m < end; ++m)
            policy.add(best.codes[m], alpha * ((m == chosen ? 1.0f : 0.0f) - scratch[m]));
        begin = end;
    }
}

bool Search::level(int level, Policy& policy, Random& random, Line& best, Line& scratch, long long& nodes,
                   std::vector<float>& adaptScratch) const {
    best.clear();
    if (level == 0) {
        if (outOfTime()) return false;
        play(policy, random, best, nodes, nullptr);
        return true;
    }
    Policy below;
    Line belowBest;
    for (int i = 0; i < options_.iterations; ++i) {
        bool finished = true;
        if (level == 1) {
            if (outOfTime()) return false;
            play(policy, random, scratch, nodes, nullptr);
            if (scratch.score >= best.score) std::swap(scratch, best);
        } else {
            below = policy;
            finished = this->level(level - 1, below, random, belowBest, scratch, nodes, adaptScratch);
            if (belowBest.score >= best.score) std::swap(belowBest, best);
        }
        if (!finished) return false;
        adapt(policy, best, adaptScratch);
    }
    return true;
}

int Search::chooseLevel(double gamesPerPiece) const {
    if (options_.level >= 0) return options_.level;
    // The deepest level of which the top can play some rounds within the budget.
    constexpr double kRounds = 10;
    int level = 0;
    for (double round = options_.iterations; round * kRounds <= gamesPerPiece; round *= options_.iterations) ++level;
    return level;
}

Solution Search::run(const std::vector<Move>* start) {
    const int threads = pool_.threads();
    const bool byNodes = limits_.nodes > 0;
    long long nodes = 0;
    std::vector<float> adaptScratch;
    Random random(limits_.seed);

    // The best game of all, and the known game to start from.
    Line best, known;
    Policy top;  // the top level's policy; empty until the rounds begin
    if (start) {
        std::vector<std::uint8_t> cells;
        for (const Move& m : *start) cells.push_back(static_cast<std::uint8_t>(m.row * start_.cols() + m.col));
        play(top, random, known, nodes, &cells);
        best = known;
    }
    // A few games at once, so that even the smallest budget has an answer; their length and time
    // tell what a game costs.
    double gamesPerPiece = 0;
    {
        constexpr int kFirstGames = 16;
        const double before = elapsed();
        const long long nodesBefore = nodes;
        Line game;
        for (int i = 0; i < kFirstGames; ++i) {
            play(top, random, game, nodes, nullptr);
            if (game.score > best.score) best = game;
        }
        const double length = std::max(1.0, static_cast<double>(nodes - nodesBefore) / kFirstGames);
        if (byNodes)
            gamesPerPiece = static_cast<double>(limits_.nodes) / length / threads;
        else
            gamesPerPiece = (limits_.seconds - before) / std::max(1e-9, (elapsed() - before) / kFirstGames);
    }
    const int below = chooseLevel(gamesPerPiece);
    // A board without a move has one game, the empty one: every round would only play it again.
    const bool nothingToSearch = !start_.hasMove(rules::Stones::Inert);

    struct Piece {
        Policy policy;
        Line best, scratch;
        std::vector<float> adaptScratch;
        long long nodes = 0;
    };
    std::vector<Piece> pieces(static_cast<std::size_t>(threads));
    Line topBest;
    int rounds = 0;
    for (std::uint64_t round = 0;; ++round, ++rounds) {
        if (nothingToSearch || outOfTime() || (byNodes && nodes >= limits_.nodes)) break;
        if (rounds == options_.iterations || round == 0) {
            // A fresh start: the rounds so far have settled on their line.
            rounds = 0;
            top = Policy{};
            topBest.clear();
            if (options_.startAdapts > 0 && known.score > LONG_MIN) {
                topBest = known;
                for (int i = 0; i < options_.startAdapts; ++i) adapt(top, known, adaptScratch);
            }
        }
        pool_.run(threads, [&](int i) {
            Piece& piece = pieces[static_cast<std::size_t>(i)];
            piece.nodes = 0;
            Random pieceRandom(mix(limits_.seed ^ mix(round * 0x9e3779b97f4a7c15ull + static_cast<std::uint64_t>(i))));
            if (below == 0) {
                // A single game reads the policy only.
                piece.best.clear();
                if (!outOfTime()) play(top, pieceRandom, piece.best, piece.nodes, nullptr);
                return;
            }
            piece.policy = top;
            this->level(below, piece.policy, pieceRandom, piece.best, piece.scratch, piece.nodes, piece.adaptScratch);
        });
        for (Piece& piece : pieces) {
            nodes += piece.nodes;
            if (piece.best.score > LONG_MIN && piece.best.score >= topBest.score) std::swap(piece.best, topBest);
        }
        if (topBest.score > best.score) best = topBest;
        if (topBest.score > LONG_MIN) adapt(top, topBest, adaptScratch);
    }

    Solution solution;
    solution.score = best.score;
    const int cols = start_.cols();
    for (std::uint8_t cell : best.cells) solution.moves.push_back({cell / cols, cell % cols});
    solution.nodes = nodes;
    solution.seconds = elapsed();
    solution.width = below + 1;
    return solution;
}

}  // namespace

Solution solveNrpa(const Board& board, RuleSet rules, const SolveLimits& limits, const NrpaOptions& options,
                   const std::vector<Move>* start) {
    return Search(board, rules, limits, options).run(start);
}

Solution solveBeamThenNrpa(const Board& board, RuleSet rules, const SolveLimits& limits, const NrpaOptions& options) {
    SolveLimits first = limits;
    first.seconds = limits.seconds / 2;
    // Half the budget, but never none: a budget of 0 would mean the clock alone.
    first.nodes = limits.nodes > 0 ? std::max(1LL, limits.nodes / 2) : 0;
    const Solution beam = solve(board, rules, first);
    SolveLimits rest = limits;
    rest.seconds = std::max(0.0, limits.seconds - beam.seconds);
    if (limits.nodes > 0) rest.nodes = std::max(1LL, limits.nodes - beam.nodes);
    Solution s = solveNrpa(board, rules, rest, options, &beam.moves);
    s.nodes += beam.nodes;
    s.seconds += beam.seconds;
    s.width = beam.width;
    return s;
}

}  // namespace gf::solver
