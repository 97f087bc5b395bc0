// glimmerfold --solve.
#include "desktop/SolveCommand.h"

#include <fstream>
#include <iostream>
#include <sstream>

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

int runSolve(const Options& o, std::istream& in, std::ostream& out, std::ostream& err) {
    solver::PositionFile file;
    if (o.solve == "-") {
        file = solver::PositionFile::read(in, "-", rules::kMaxRows, rules::kMaxCols);
    } else {
        std::ifstream f(o.solve);
        if (!f) {
            err << "glimmerfold: cannot read " << o.solve << "\n";
            return 2;
        }
        file = solver::PositionFile::read(f, o.solve, rules::kMaxRows, rules::kMaxCols);
    }
    if (!file.error.empty()) {
        err << "glimmerfold: " << file.error << "\n";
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
        const solver::Solution s = solveBy(o.method, board, rules, limits);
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
