// The beam search over hashed positions, judged by games played on with the tabu-colour rule from
// the children that look best.
#include "solver/Solver.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <thread>

#include "solver/Random.h"
#include "solver/TabuColour.h"
#include "solver/WorkerPool.h"

namespace gf::solver {

using rules::Board;
using rules::Group;

namespace {

using Clock = std::chrono::steady_clock;
// What a player can burst: stones never move.
constexpr rules::Stones kPlayable = rules::Stones::Inert;
// Parents expanded as one piece of work; fixed, so that the result does not depend on the threads.
constexpr int kParentsPerPiece = 4;
// Children of one parent that get a game played on; past that many, the best-looking ones (see
// looks()). Playing fewer games a layer makes room for a wider beam: +1 to 5 % on the standard
// set at 6 s a position against a game for every child (bench/README.md).
constexpr int kChildrenPlayed = 10;
constexpr int kMaxWidth = 1 << 17;
constexpr std::uint32_t kRoot = UINT32_MAX;

void countColours(const Board& board, int (&perColour)[rules::kColourCount]) {
    for (int& c : perColour) c = 0;
    for (int i = 0; i < board.cellCount(); ++i) {
        const rules::Tile t = board.atIndex(i);
        if (t >= 0 && t < rules::kColourCount) ++perColour[t];
    }
}

// Plays on from `board` to the end: each move bursts the group of a random tile among those in
// groups (so a larger group is likelier), leaving the colour that was most frequent at the start
// alone while any other group is left. Returns the points the rest of the game makes (the end
// included); the cells tapped go to `cells`.
// On x86-64 built twice, for processors that count bits in one instruction and for the rest; the
// loader picks one.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
long playOn(Board board, RuleSet rules, std::uint64_t seed, std::vector<std::uint8_t>& cells, long long& nodes) {
    cells.clear();
    rules::CellMask masks[rules::kColourCount];
    board.colourMasks(masks);
    const int tabu = tabuColour(masks);
    Random random(seed);
    const int cols = board.cols();
    long points = 0;
    for (;;) {
        rules::CellMask choice;
        for (int k = 0; k < rules::kColourCount; ++k)
            if (k != tabu) choice |= masks[k].paired();
        if (choice.empty()) choice = masks[tabu].paired();
        if (choice.empty()) break;
        const int bit = choice.nth(static_cast<int>(random.below(static_cast<std::uint32_t>(choice.count()))));
        int kind = 0;
        while (!masks[kind].test(bit)) ++kind;
        const rules::CellMask group = masks[kind].floodFrom(bit);
        points += burstScore(rules, group.count());
        cells.push_back(static_cast<std::uint8_t>((bit >> 4) * cols + (bit & 15)));
        board.burstMask(group);
        board.colourMasks(masks);
        ++nodes;
    }
    int perColour[rules::kColourCount];
    for (int k = 0; k < rules::kColourCount; ++k) perColour[k] = masks[k].count();
    return points + endScore(rules, perColour);
}

// How a position looks without playing on, in sixteenths of a point: its score so far, plus what
// its groups of every colour but the one kept for last (`tabu`) would pay if burst as they stand,
// less a penalty for every tile of those colours that touches none of its kind (20 points under
// the standard rules, 250 under the game's, where a group pays far more and a tile left costs
// the end bonus: tried against the par of 100 classic deals, and on the standard set). Cheap
// beside a game played on; it only picks which children get one.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
std::int64_t looks(const Board& board, long score, int tabu, RuleSet rules) {
    const std::int64_t loneTile = rules == RuleSet::Standard ? 16 * 20 : 16 * 250;
    rules::CellMask masks[rules::kColourCount];
    board.colourMasks(masks);
    std::int64_t value = 16 * static_cast<std::int64_t>(score);
    for (int k = 0; k < rules::kColourCount; ++k) {
        if (k == tabu) continue;
        rules::CellMask paired = masks[k].paired();
        value -= loneTile * (masks[k].count() - paired.count());
        while (!paired.empty()) {
            int word = 0;
            while (!paired.w[word]) ++word;
            const rules::CellMask group = paired.floodFrom(word * 64 + __builtin_ctzll(paired.w[word]));
            value += 16 * burstScore(rules, group.count());
            paired = paired.without(group);
        }
    }
    return value;
}

struct Node {
    Board board;
    long score = 0;
    std::uint32_t trail = kRoot;  // this node's step in Search::trail
    // The best way on from here known so far (cells to tap) and the final score it makes. A child
    // on that way inherits the rest of it, so that a good line is never lost to a worse game
    // played on by chance.
    std::vector<std::uint8_t> way;
    long wayScore = 0;
};

// How a node of the beam was reached: the step before it and the cell tapped.
struct Step {
    std::uint32_t parent;
    std::uint8_t cell;
};

struct Candidate {
    long value;  // score so far plus what the game played on from it made
    long score;
    std::uint64_t hash;
    std::uint32_t parent;  // index in the beam
    std::uint8_t cell;
    bool inherits;  // the value is the parent's way, of which this is the first step
};

// The order of the beam: best value first; the rest only makes the order total.
bool better(const Candidate& a, const Candidate& b) {
    if (a.value != b.value) return a.value > b.value;
    if (a.hash != b.hash) return a.hash < b.hash;
    if (a.score != b.score) return a.score > b.score;
    if (a.parent != b.parent) return a.parent < b.parent;
    return a.cell < b.cell;
}

// The best game one piece of work found: reached from a beam node by one tap, then played on.
struct Find {
    long score = LONG_MIN;
    std::uint32_t trail = kRoot;
    std::uint8_t cell = 0;
    std::vector<std::uint8_t> rest;
};

struct Piece {
    std::vector<Candidate> candidates;
    Find best;
    long long nodes = 0;
    bool filtered = false;  // some parent had more children than got a game
};

class Search {
public:
    Search(const Board& start, RuleSet rules, const SolveLimits& limits)
        : start_(start), rules_(rules), limits_(limits), pool_(threadsFor(limits.threads)),
          begin_(Clock::now()) {
        deadline_ = begin_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.seconds));
    }

    Solution run();

private:
    bool outOfTime() const {
        return Clock::now() >= deadline_ || (limits_.cancel && limits_.cancel->load(std::memory_order_relaxed));
    }
    double elapsed() const { return std::chrono::duration<double>(Clock::now() - begin_).count(); }
    // One beam search of `width`; false when it was cut short by the time. `exhaustive` tells
    // whether the beam held every position at every step: then its best is the board's best.
    bool beam(int width, std::uint64_t seed, bool& exhaustive);
    void expand(int piece, std::uint64_t seed, Piece& out) const;
    void offer(long score, std::vector<std::uint8_t> cells);
    std::vector<std::uint8_t> trailCells(std::uint32_t step) const;

    const Board start_;
    const RuleSet rules_;
    const SolveLimits limits_;
    WorkerPool pool_;
    Clock::time_point begin_, deadline_;
    mutable std::atomic<bool> cut_{false};

    std::vector<Node> beam_, next_;
    std::vector<Step> trail_;
    long long nodes_ = 0;
    long bestScore_ = LONG_MIN;
    std::vector<std::uint8_t> bestCells_;
};

void Search::offer(long score, std::vector<std::uint8_t> cells) {
    if (score > bestScore_) {
        bestScore_ = score;
        bestCells_ = std::move(cells);
    }
}

std::vector<std::uint8_t> Search::trailCells(std::uint32_t step) const {
    std::vector<std::uint8_t> cells;
    for (; step != kRoot; step = trail_[step].parent) cells.push_back(trail_[step].cell);
    std::reverse(cells.begin(), cells.end());
    return cells;
}

void Search::expand(int piece, std::uint64_t seed, Piece& out) const {
    out.candidates.clear();
    out.best = Find{};
    out.nodes = 0;
    out.filtered = false;
    std::vector<std::uint8_t> rest;
    rules::GroupLabels labels;
    rules::GroupSummary groups[rules::kMaxGroups];
    Board children[rules::kMaxGroups];
    struct Ranked {
        std::int64_t looks;
        int group;
    } order[rules::kMaxGroups];
    const int first = piece * kParentsPerPiece;
    const int last = std::min(static_cast<int>(beam_.size()), first + kParentsPerPiece);
    for (int p = first; p < last; ++p) {
        if (outOfTime()) {
            cut_.store(true, std::memory_order_relaxed);
            return;
        }
        const Node& parent = beam_[static_cast<std::size_t>(p)];
        const int count = parent.board.listGroups(kPlayable, labels, groups);
        for (int g = 0; g < count; ++g) {
            children[g] = parent.board;
            children[g].burstListed(labels, g, groups[g]);
            order[g] = {0, g};
        }
        out.nodes += count;
        const int played = std::min(count, kChildrenPlayed);
        if (played < count) {
            // Too many children for a game each: the most promising by their looks, and always
            // the one on the parent's way.
            out.filtered = true;
            rules::CellMask masks[rules::kColourCount];
            parent.board.colourMasks(masks);
            const int tabu = tabuColour(masks);
            for (int g = 0; g < count; ++g) {
                const bool onWay = !parent.way.empty() && labels[parent.way[0]] == g + 1;
                order[g].looks = onWay ? INT64_MAX : looks(children[g], parent.score + burstScore(rules_, groups[g].size), tabu, rules_);
            }
            std::partial_sort(order, order + played, order + count, [](const Ranked& a, const Ranked& b) {
                return a.looks != b.looks ? a.looks > b.looks : a.group < b.group;
            });
        }
        for (int r = 0; r < played; ++r) {
            const int g = order[r].group;
            const Board& child = children[g];
            const long score = parent.score + burstScore(rules_, groups[g].size);
            const std::uint64_t hash = child.hash();
            long value = score + playOn(child, rules_, seed ^ hash, rest, out.nodes);
            const bool onWay = !parent.way.empty() && labels[parent.way[0]] == g + 1;
            if (onWay && parent.wayScore > value) {
                // The parent's way is the better one from here; it is on record already.
                if (parent.way.size() > 1)
                    out.candidates.push_back({parent.wayScore, score, hash, static_cast<std::uint32_t>(p), parent.way[0], true});
                continue;
            }
            if (value > out.best.score) {
                out.best.score = value;
                out.best.trail = parent.trail;
                out.best.cell = groups[g].first;
                out.best.rest = rest;
            }
            if (!rest.empty())
                out.candidates.push_back({value, score, hash, static_cast<std::uint32_t>(p), groups[g].first, false});
        }
    }
}

bool Search::beam(int width, std::uint64_t seed, bool& exhaustive) {
    exhaustive = true;
    // The root's way on is the best game known: a wider beam starts from what the last one found.
    beam_.assign(1, Node{start_, 0, kRoot, bestCells_, bestScore_});
    trail_.clear();
    std::vector<Piece> pieces;
    std::vector<Candidate> all;
    while (!beam_.empty()) {
        const int count = (static_cast<int>(beam_.size()) + kParentsPerPiece - 1) / kParentsPerPiece;
        if (static_cast<int>(pieces.size()) < count) pieces.resize(static_cast<std::size_t>(count));
        pool_.run(count, [&](int i) { expand(i, seed, pieces[static_cast<std::size_t>(i)]); });
        all.clear();
        for (int i = 0; i < count; ++i) {
            Piece& piece = pieces[static_cast<std::size_t>(i)];
            nodes_ += piece.nodes;
            if (piece.filtered) exhaustive = false;
            if (piece.best.score > bestScore_) {
                std::vector<std::uint8_t> cells = trailCells(piece.best.trail);
                cells.push_back(piece.best.cell);
                cells.insert(cells.end(), piece.best.rest.begin(), piece.best.rest.end());
                offer(piece.best.score, std::move(cells));
            }
            all.insert(all.end(), piece.candidates.begin(), piece.candidates.end());
        }
        if (cut_.load()) return false;

        // The best, one of each position (a position reached twice keeps its higher score).
        const std::size_t wide = std::min(all.size(), static_cast<std::size_t>(width) * 2);
        const bool cutWide = wide < all.size();
        if (wide < all.size()) std::nth_element(all.begin(), all.begin() + static_cast<long>(wide), all.end(), better);
        all.resize(wide);
        std::sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
            return a.hash != b.hash ? a.hash < b.hash : better(a, b);
        });
        all.erase(std::unique(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) { return a.hash == b.hash; }),
                  all.end());
        const std::size_t keep = std::min(all.size(), static_cast<std::size_t>(width));
        if (cutWide || keep < all.size()) exhaustive = false;
        std::partial_sort(all.begin(), all.begin() + static_cast<long>(keep), all.end(), better);
        all.resize(keep);

        next_.resize(keep);
        const std::size_t trailBase = trail_.size();
        trail_.resize(trailBase + keep);
        const int rebuildPieces = static_cast<int>((keep + 63) / 64);
        pool_.run(rebuildPieces, [&](int piece) {
            const std::size_t end = std::min(keep, static_cast<std::size_t>(piece + 1) * 64);
            long long replayed = 0;  // the games played again are not counted twice
            for (std::size_t i = static_cast<std::size_t>(piece) * 64; i < end; ++i) {
                const Candidate& c = all[i];
                const Node& parent = beam_[c.parent];
                Node& child = next_[i];
                child.board = parent.board.afterBurst(parent.board.groupAt(c.cell));
                child.score = c.score;
                child.trail = static_cast<std::uint32_t>(trailBase + i);
                trail_[trailBase + i] = {parent.trail, c.cell};
                if (c.inherits) {
                    child.way.assign(parent.way.begin() + 1, parent.way.end());
                } else {
                    // The same game as the one that judged it: its seed is the position's.
                    playOn(child.board, rules_, seed ^ c.hash, child.way, replayed);
                }
                child.wayScore = c.value;
            }
        });
        beam_.swap(next_);
    }
    return true;
}

Solution Search::run() {
    Solution solution;
    {
        // A first game at once, so that even the smallest budget has an answer.
        std::vector<std::uint8_t> cells;
        const long score = playOn(start_, rules_, limits_.seed, cells, nodes_);
        offer(score, cells);
    }
    const bool byNodes = limits_.nodes > 0;
    int width = 1;
    for (int iteration = 0; !outOfTime(); ++iteration) {
        if (byNodes && nodes_ >= limits_.nodes) break;
        const long long nodesBefore = nodes_;
        const double timeBefore = elapsed();
        bool exhaustive = false;
        if (!beam(width, mix(limits_.seed + static_cast<std::uint64_t>(iteration) * 0x632be59bd9b4e019ull), exhaustive))
            break;
        solution.width = std::max(solution.width, width);
        if (exhaustive) break;  // every position was looked at: nothing better is left to find
        // The next width from what this one cost, so that it fills what is left (a wider beam costs
        // about proportionally more).
        double left = 0, cost = 0;
        if (byNodes) {
            left = static_cast<double>(limits_.nodes - nodes_);
            cost = static_cast<double>(nodes_ - nodesBefore);
        } else {
            // A beam cut short by the clock is mostly lost: leave the clock a margin.
            left = (limits_.seconds - elapsed()) * 0.8;
            cost = elapsed() - timeBefore;
        }
        if (left <= 0) break;
        // Small beams only tell what a position costs: up to 256 wide the beam grows sixteenfold,
        // then it takes all that is left at once (one wide beam finds more than several narrower
        // ones of the same cost).
        const double cap = width < 256 ? 16.0 : static_cast<double>(kMaxWidth);
        const double grow = cost > 0 ? std::min(cap, left / cost) : cap;
        width = static_cast<int>(std::clamp(static_cast<double>(width) * grow, 1.0, static_cast<double>(kMaxWidth)));
    }
    solution.score = bestScore_;
    const int cols = start_.cols();
    for (std::uint8_t cell : bestCells_) solution.moves.push_back({cell / cols, cell % cols});
    solution.nodes = nodes_;
    solution.seconds = elapsed();
    return solution;
}

}  // namespace

int threadsFor(int threads) {
    if (threads > 0) return threads;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

long endScore(RuleSet rules, const Board& board) {
    int perColour[rules::kColourCount];
    countColours(board, perColour);
    return endScore(rules, perColour);
}

Solution solve(const Board& board, RuleSet rules, const SolveLimits& limits) {
    return Search(board, rules, limits).run();
}

long replay(const Board& start, RuleSet rules, const std::vector<Move>& moves, std::string* error) {
    Board board = start;
    long score = 0;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move& m = moves[i];
        const Group group = board.groupAt(m.row, m.col);
        if (group.size() < 2 || group.kind == rules::kStone) {
            if (error)
                *error = "move " + std::to_string(i + 1) + " [" + std::to_string(m.row) + ", " + std::to_string(m.col) +
                         "] is no group of two or more";
            return score;
        }
        score += burstScore(rules, group.size());
        board.burst(group);
    }
    if (!board.hasMove(kPlayable)) score += endScore(rules, board);
    return score;
}

std::optional<RuleSet> ruleSetNamed(const std::string& name) {
    if (name == "standard") return RuleSet::Standard;
    if (name == "glimmerfold") return RuleSet::Glimmerfold;
    return std::nullopt;
}

const char* nameOf(RuleSet rules) {
    switch (rules) {
        case RuleSet::Standard: return "standard";
        case RuleSet::Glimmerfold: return "glimmerfold";
        case RuleSet::GlimmerfoldNoEnd: return "glimmerfold without the end bonus";
    }
    return "?";
}

}  // namespace gf::solver
