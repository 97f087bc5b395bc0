// glimmerfold --solve: the scores and moves of a file of boards, as text or JSON, and one clear
// line with exit status 2 for a bad file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/board/DealPar.h"
#include "rules/Board.h"
#include "solver/Solver.h"
#include "tests/e2e/Spawn.h"
#include "tests/support/Process.h"

using gf::test::programPath;
using gf::test::runProcess;

namespace {

const std::vector<std::string> kBoards[] = {{"0120", "1201", "2012", "0120"}, {"00110", "22011", "12200"}};

std::string fileOf() {
    std::string text = "; two boards\n";
    for (const auto& board : kBoards) {
        for (const auto& row : board) text += row + "\n";
        text += "#\n";
    }
    return text;
}

TEST(SolveCommand, JsonGivesEachScoreWithMovesThatReplayToItAndTheTotal) {
    for (const char* method : {"beam", "nrpa", "beam+nrpa"})
    for (const char* rules : {"standard", "glimmerfold"}) {
        SCOPED_TRACE(method);
        auto r = runProcess(programPath(),
                            {"--solve", "-", "--method", method, "--rules", rules, "--json", "--nodes", "20000", "--threads", "2"},
                            fileOf());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto json = nlohmann::json::parse(r.out);
        ASSERT_EQ(json["positions"].size(), 2u);
        long total = 0;
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& picture = kBoards[i];
            const rules::Board board = rules::Board::fromPicture(static_cast<int>(picture.size()),
                                                                 static_cast<int>(picture[0].size()), picture);
            std::vector<gf::solver::Move> moves;
            for (const auto& m : json["positions"][i]["moves"]) moves.push_back({m[0].get<int>(), m[1].get<int>()});
            const long score = json["positions"][i]["score"].get<long>();
            EXPECT_EQ(gf::solver::replay(board, *gf::solver::ruleSetNamed(rules), moves), score) << rules;
            total += score;
        }
        EXPECT_EQ(json["total"].get<long>(), total);
    }
    auto text = runProcess(programPath(), {"--solve", "-", "--nodes", "20000"}, fileOf());
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out.rfind("position 1: score ", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("\nposition 2: score "), std::string::npos);
    EXPECT_NE(text.out.find("\ntotal "), std::string::npos);
}

TEST(SolveCommand, ABadFileGetsOneLineAndExitStatus2) {
    const struct {
        std::string input;
        std::string error;
    } cases[] = {
        {"0120\n012\n", "glimmerfold: -:2: this row has 3 tiles, the rows above it 4\n"},
        {"0170\n", "glimmerfold: -:1: '7' is not a colour (a row holds the digits 0 to 4)\n"},
        {"", "glimmerfold: -: holds no board (rows of the digits 0 to 4)\n"},
    };
    for (const auto& c : cases) {
        auto r = runProcess(programPath(), {"--solve", "-"}, c.input);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, c.error);
        EXPECT_TRUE(r.out.empty());
    }
    auto missing = runProcess(programPath(), {"--solve", "/nonexistent/boards.txt"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "glimmerfold: cannot read /nonexistent/boards.txt: No such file or directory\n");
    auto badRules = runProcess(programPath(), {"--solve", "-", "--rules", "chess"});
    EXPECT_EQ(badRules.exitCode, 2);
    EXPECT_EQ(badRules.err.rfind("glimmerfold: --rules wants standard or glimmerfold, not 'chess'\n", 0), 0u) << badRules.err;
    auto badMethod = runProcess(programPath(), {"--solve", "-", "--method", "greedy"});
    EXPECT_EQ(badMethod.exitCode, 2);
    EXPECT_EQ(badMethod.err.rfind("glimmerfold: --method wants beam, nrpa or beam+nrpa, not 'greedy'\n", 0), 0u) << badMethod.err;
}

TEST(SolveCommand, WithParTheStateLineGivesTheParOfTheDealtBoard) {
    gf::test::Scratch dir;
    const std::string script = "wait 6\npress btnitem\nwait 5\npress btnclassic\nwait 3\nstate\n";
    auto withPar = runProcess(programPath(), {"--headless", "--seed", "3", "--deal", "5", "--par", "30000", "--store",
                                              dir.file("a.db"), "--script", "-"},
                              script);
    ASSERT_EQ(withPar.exitCode, 0) << withPar.err;
    const auto mode = nlohmann::json::parse(withPar.out)["mode"];
    ASSERT_EQ(mode["deal"], 5);
    EXPECT_EQ(mode["par"], DealPar::find({5, 0, 14, 12, true}, 30000));

    auto without = runProcess(programPath(), {"--headless", "--seed", "3", "--deal", "5", "--store", dir.file("b.db"),
                                              "--script", "-"},
                              script);
    ASSERT_EQ(without.exitCode, 0) << without.err;
    EXPECT_FALSE(nlohmann::json::parse(without.out)["mode"].contains("par")) << "headless runs find no par unless asked";

    // The level mode: the par of the level's board (part level - 1 of the deal, 10 x 10) against
    // the level's target from the score it was dealt at.
    auto level = runProcess(programPath(), {"--headless", "--seed", "3", "--deal", "7", "--par", "30000", "--store",
                                            dir.file("c.db"), "--script", "-"},
                            "wait 6\npress btnitem\nwait 5\npress btncasual\nwait 4\nstate\n");
    ASSERT_EQ(level.exitCode, 0) << level.err;
    const auto casual = nlohmann::json::parse(level.out)["mode"];
    ASSERT_EQ(casual["level"], 1);
    const int levelPar = DealPar::find({7, 0, 10, 10, true}, 30000);
    EXPECT_EQ(casual["par"], levelPar);
    EXPECT_EQ(casual["parReachesTarget"], casual["displayScore"].get<int>() + levelPar >= casual["targetScore"].get<int>());
}

}  // namespace
