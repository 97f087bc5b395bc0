// The par of a numbered deal: the best score the solver finds for the board the deal starts
// with, under the game's own scoring, and whether a player has since done better. A mode asks for
// it when it deals a board; a worker thread (in the browser: a Web Worker of the page) finds it
// with one core for a few seconds, so that no frame ever waits for it; the result screen shows it
// as "best found".
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class DealPar {
public:
    enum class Mode {
        Off,        // no pars (headless runs by default)
        Worker,     // found on a worker thread (the window)
        Inline,     // found at once when asked, the same on every run (headless runs with --par)
        Elsewhere,  // handed to the finder set by setFinder, which answers through found() (the
                    // browser, whose build has no threads: a Web Worker of the page)
    };
    // Which board of which deal, and whether the end bonus counts (not in the survival mode).
    struct Key {
        std::uint32_t deal = 0;
        std::uint32_t part = 0;
        int rows = 0, cols = 0;
        bool endBonus = true;
        bool operator<(const Key& o) const;
    };

    // The budget of a par found while the game is played (the window's, the browser's): about a
    // second of one core.
    static constexpr long long kPlayBudget = 8'000'000;
    // The program chooses the mode and the budget in positions (the same budget gives the same par
    // on every machine; a worker also stops after `seconds`).
    static void configure(Mode mode, long long nodes, double seconds);
    // Where Mode::Elsewhere sends a deal to find its par, with the budget; called without a lock
    // held, once a deal.
    using Finder = std::function<void(const Key&, long long nodes, double seconds)>;
    static void setFinder(Finder finder);
    // The par of a deal handed to the finder (a par no one asked for is kept all the same).
    static void found(const Key& key, int par);
    static Mode mode();
    // Starts finding the par of a deal unless it is known or being found (deal 0 has none).
    // `recordBest` is the best score players have made on this board before (0 if none).
    static void request(const Key& key, int recordBest);
    // The solver's par once found.
    static std::optional<int> par(const Key& key);
    // The best found on this board so far: the par or a player's better score; none until the par
    // is found.
    static std::optional<int> bestFound(const Key& key);
    // A game on the board is over with `score`. Its outcome is settled once the par is known.
    static void gameOver(const Key& key, int score);
    // The outcome of the last game over: the best found before it, and whether the game beat it
    // (its score is then the new best found). None until the par is known, or without a par.
    struct Outcome {
        int bestFound = 0;
        bool beat = false;
        int score = 0;
    };
    static std::optional<Outcome> lastOutcome();
    // The solver's par of a board, as the game finds it: one thread, `nodes` positions, the deal
    // number as the seed (`seconds` caps it, `cancel` stops it).
    static int find(const Key& key, long long nodes, double seconds = 600, const std::atomic<bool>* cancel = nullptr);
    // Stops and waits for the worker (the app quits); pars asked for later are not found.
    static void shutdown();
};
