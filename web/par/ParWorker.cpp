// The solver for the page's par worker (web/site/par-worker.js): a module of its own, with the
// board's rules, the solver and the par's budget and seed as the game uses them, and nothing of
// the engine.
#include <emscripten.h>

#include "game/board/DealPar.h"

extern "C" {
// The par of a deal's board, as DealPar::find finds it in the window.
EMSCRIPTEN_KEEPALIVE int gf_par_find(double deal, int part, int rows, int cols, int endBonus, double nodes, double seconds) {
    const DealPar::Key key{static_cast<std::uint32_t>(deal), static_cast<std::uint32_t>(part), rows, cols, endBonus != 0};
    return DealPar::find(key, static_cast<long long>(nodes), seconds);
}
}
