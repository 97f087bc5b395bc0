// The par of a numbered deal, found on a worker thread or at once.
#include "game/board/DealPar.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "rules/Deal.h"
#include "solver/Solver.h"

// Without threads (a web build made without them) there is no worker.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define GF_PAR_HAS_THREADS 0
#else
#define GF_PAR_HAS_THREADS 1
#endif

namespace {

struct Entry {
    std::optional<int> par;
    int best = 0;  // the best score a player has made on this board
    bool queued = false;
};

struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::map<DealPar::Key, Entry> entries;
    std::deque<DealPar::Key> queue;  // newest first: the game in play is searched before older ones
    DealPar::Mode mode = DealPar::Mode::Off;
    long long nodes = 4'000'000;
    double seconds = 8.0;
    std::atomic<bool> stopping{false};
    DealPar::Finder finder;
    // The last game over, and its outcome once settled.
    std::optional<DealPar::Key> lastKey;
    int lastScore = 0;
    std::optional<DealPar::Outcome> outcome;
#if GF_PAR_HAS_THREADS
    std::thread worker;
#endif
    ~State() { stop(); }
    void stop() {
        stopping = true;
        wake.notify_all();
#if GF_PAR_HAS_THREADS
        if (worker.joinable()) worker.join();
#endif
    }
};

State& state() {
    static State s;
    return s;
}

}  // namespace

int DealPar::find(const Key& key, long long nodes, double seconds, const std::atomic<bool>* cancel) {
    const std::vector<std::int32_t> kinds = rules::Deal::board(key.deal, key.part, key.rows, key.cols);
    const rules::Board board = rules::Board::fromKinds(key.rows, key.cols, kinds.data());
    gf::solver::SolveLimits limits;
    limits.nodes = nodes;
    limits.seconds = seconds;
    limits.threads = 1;
    limits.seed = key.deal;
    limits.cancel = cancel;
    const auto rules = key.endBonus ? gf::solver::RuleSet::Glimmerfold : gf::solver::RuleSet::GlimmerfoldNoEnd;
    return static_cast<int>(gf::solver::solve(board, rules, limits).score);
}

namespace {

#if GF_PAR_HAS_THREADS
void work() {
    State& s = state();
    for (;;) {
        DealPar::Key key;
        long long nodes = 0;
        double seconds = 0;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            s.wake.wait(lock, [&] { return s.stopping || !s.queue.empty(); });
            if (s.stopping) return;
            key = s.queue.front();
            s.queue.pop_front();
            nodes = s.nodes;
            seconds = s.seconds;
        }
        const int par = DealPar::find(key, nodes, seconds, &s.stopping);
        if (s.stopping) return;  // a cut search is no par
        std::lock_guard<std::mutex> lock(s.mutex);
        Entry& e = s.entries[key];
        e.par = par;
        e.queued = false;
    }
}
#endif

}  // namespace

bool DealPar::Key::operator<(const Key& o) const {
    return std::tie(deal, part, rows, cols, endBonus) < std::tie(o.deal, o.part, o.rows, o.cols, o.endBonus);
}

void DealPar::configure(Mode mode, long long nodes, double seconds) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.mode = GF_PAR_HAS_THREADS || mode != Mode::Worker ? mode : Mode::Off;
    s.nodes = nodes;
    s.seconds = seconds;
}

DealPar::Mode DealPar::mode() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.mode;
}

void DealPar::request(const Key& key, int recordBest) {
    if (key.deal == 0) return;
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.mode == Mode::Off || s.stopping) return;
    Entry& e = s.entries[key];
    e.best = std::max(e.best, recordBest);
    if (e.par || e.queued) return;
    if (s.mode == Mode::Inline) {
        const long long nodes = s.nodes;
        const double seconds = s.seconds;
        lock.unlock();
        const int par = find(key, nodes, seconds);
        lock.lock();
        s.entries[key].par = par;
        return;
    }
    if (s.mode == Mode::Elsewhere) {
        if (!s.finder) return;
        e.queued = true;
        const DealPar::Finder finder = s.finder;
        const long long nodes = s.nodes;
        const double seconds = s.seconds;
        lock.unlock();
        finder(key, nodes, seconds);
        return;
    }
#if GF_PAR_HAS_THREADS
    e.queued = true;
    s.queue.push_front(key);
    if (!s.worker.joinable()) s.worker = std::thread(work);
    s.wake.notify_one();
#endif
}

void DealPar::setFinder(Finder finder) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.finder = std::move(finder);
}

void DealPar::found(const Key& key, int par) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Entry& e = s.entries[key];
    e.par = par;
    e.queued = false;
}

std::optional<int> DealPar::par(const Key& key) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.entries.find(key);
    return it == s.entries.end() ? std::nullopt : it->second.par;
}

std::optional<int> DealPar::bestFound(const Key& key) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.entries.find(key);
    if (it == s.entries.end() || !it->second.par) return std::nullopt;
    return std::max(*it->second.par, it->second.best);
}

void DealPar::gameOver(const Key& key, int score) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lastKey = key;
    s.lastScore = score;
    s.outcome.reset();
}

std::optional<DealPar::Outcome> DealPar::lastOutcome() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.outcome || !s.lastKey) return s.outcome;
    auto it = s.entries.find(*s.lastKey);
    if (it == s.entries.end() || !it->second.par) return std::nullopt;
    Entry& e = it->second;
    const int before = std::max(*e.par, e.best);
    s.outcome = Outcome{before, s.lastScore > before, s.lastScore};
    e.best = std::max(e.best, s.lastScore);
    return s.outcome;
}

void DealPar::shutdown() { state().stop(); }
