// glimmerfold --solve.
#include "desktop/SolveCommand.h"

#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <system_error>

#include "desktop/InputFile.h"
#include "engine/core/Log.h"

#include "solver/Nrpa.h"
#include "solver/PositionFile.h"
#include "solver/Solver.h"

namespace gf::desktop {

namespace {
void writeMoves(std::ostream& out, const std::vector<solver::Move>& moves, const char* separator) {
    for (std::size_t i = 0; i < moves.size(); ++i) out << (i ? separator : "") << '[' << moves[i].row << ", " << moves[i].col << ']';
}

solver::Solution solveBy(const std::string& method, const rules::Board& board, solver::RuleSet rules,
                         const solver::SolveLimits& limits) {
    if (method == "nrpa") return solver::solveNrpa(board, rules, limits);
    if (method == "beam+nrpa") return solver::solveBeamThenNrpa(board, rules, limits);
    return solver::solve(board, rules, limits);
}

// How the search went, for the text output: the widest beam, and whether NRPA ran.
std::string searchOf(const std::string& method, const solver::Solution& s) {
    if (method == "nrpa") return "nrpa";
    return "beam " + std::to_string(s.width) + (method == "beam+nrpa" ? " + nrpa" : "");
}
}  // namespace

int runSolve(const Options& o, std::ostream& out, std::ostream& err) {
    solver::PositionFile file;
    std::string why;
    std::unique_ptr<InputFile> f = InputFile::open(o.solve, why);
    if (!f) {
        err << "glimmerfold: cannot read " << printable(o.solve) << ": " << why << "\n";
        return 2;
    }
    file = solver::PositionFile::read(f->stream(), o.solve, rules::kMaxRows, rules::kMaxCols);
    if (!file.error.empty()) {
        err << "glimmerfold: " << printable(file.error) << "\n";
        return 2;
    }
    const solver::RuleSet rules = *solver::ruleSetNamed(o.rules);
    solver::SolveLimits limits;
    limits.seconds = o.seconds;
    limits.nodes = o.nodes;
    limits.threads = o.threads;
    limits.seed = o.seed.value_or(1);

    long total = 0;
    std::ostringstream positions;
    for (std::size_t i = 0; i < file.positions.size(); ++i) {
        const rules::Board board = file.positions[i].board();
        solver::Solution s;
        try {
            s = solveBy(o.method, board, rules, limits);
        } catch (const std::system_error& e) {
            err << "glimmerfold: cannot start " << solver::threadsFor(limits.threads) << " threads to search with (" << e.what()
                << "); ask for fewer with --threads\n";
            return 1;
        } catch (const std::bad_alloc&) {
            err << "glimmerfold: not enough memory to search with " << solver::threadsFor(limits.threads) << " threads; ask for fewer with --threads\n";
            return 1;
        }
        total += s.score;
        if (o.json) {
            positions << (i ? ", " : "") << "{\"score\": " << s.score << ", \"moves\": [";
            writeMoves(positions, s.moves, ", ");
            positions << "]}";
        } else {
            out << "position " << i + 1 << ": score " << s.score << " (" << s.moves.size() << " moves, " << s.nodes
                << " positions in " << static_cast<long>(s.seconds * 1000 + 0.5) << " ms, "
                << searchOf(o.method, s) << ")\n"
                << "  ";
            writeMoves(out, s.moves, " ");
            out << "\n" << std::flush;
        }
    }
    if (o.json) {
        out << "{\"total\": " << total << ", \"positions\": [" << positions.str() << "]}\n";
    } else {
        out << "total " << total << "\n";
    }
    return 0;
}

}  // namespace gf::desktop
