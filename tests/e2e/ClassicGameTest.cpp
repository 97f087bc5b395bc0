// A whole classic game played by the real program from a script: from the menu into the mode,
// bursts, an undo, out to the menu and back, the app sent to the background, on to the end of
// the game and its result, and from there into a new game.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Process.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

class ClassicGame : public ::testing::Test {
protected:
    ClassicGame() : dir_(fs::temp_directory_path() / ("gf-classic-e2e-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    ~ClassicGame() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs the program on a fresh profile with a fixed seed and date; returns its state lines.
    std::vector<json> run(const std::string& script, int& exitCode, std::string& err) {
        for (const char* f : {"s.db", "s.db-wal", "s.db-shm"}) fs::remove(dir_ / f);
        const fs::path file = dir_ / "game.script";
        std::ofstream(file) << script;
        const char* res = std::getenv("GF_RES_DIR");
        auto r = gf::test::runProcess(gf::test::programPath(),
                                      {"--headless", "--seed", "11", "--date", "2026-01-01", "--store",
                                       (dir_ / "s.db").string(), "--res", res ? res : GF_BINARY_DIR, "--script",
                                       file.string()});
        exitCode = r.exitCode;
        err = r.err;
        std::vector<json> states;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] == '{') states.push_back(json::parse(line));
        return states;
    }

    static int tiles(const json& state) {
        int n = 0;
        for (const auto& row : state["mode"]["board"])
            for (const auto& cell : row) n += cell.get<int>() >= 0;
        return n;
    }

    // Through the daily bonus of the first day into the classic mode.
    static constexpr const char* kIntoClassic =
        "wait 6\n"
        "press btnitem\n"  // the daily bonus: pick one
        "wait 5\n"
        "press btnclassic\n"
        "wait 2.5\n"
        "state\n";

    // One tap on every cell of a column, bottom first (the profile's touch mode bursts at once),
    // then the state.
    static std::string column(int c) {
        std::string s;
        for (int r = 0; r < 14; ++r) s += "cell " + std::to_string(r) + " " + std::to_string(c) + "\n";
        return s + "state\n";
    }

    fs::path dir_;
};

TEST_F(ClassicGame, FromTheFirstTapToTheResultAndIntoANewGame) {
    // First a few bursts, one tap at a time with the board settled between them; then undo,
    // the menu button, the mode again, and the app going to the background and back.
    std::string opening = kIntoClassic;
    for (int r = 0; r < 6; ++r) opening += "cell " + std::to_string(r) + " 0\nwait 1.5\nstate\n";
    opening +=
        "press btn_undo\nwait 0.5\nstate\n"
        "press btn_menu\nwait 1\nstate\n"
        "press btnclassic\nwait 2.5\nstate\n"
        "background\nstate\nforeground\nwait 0.2\n";

    // Sweeps over the whole board until the game is over. A first run finds the column in whose
    // sweep the game ended (its board goes once the result is up, so that run stops with an
    // error); the same script up to that column, from the same seed, is then the game.
    std::string sweeps;
    for (int sweep = 0; sweep < 20; ++sweep)
        for (int c = 0; c < 12; ++c) sweeps += column(c);
    int code = 0;
    std::string err;
    std::vector<json> explored = run(opening + sweeps, code, err);
    const std::size_t openingStates = 1 + 6 + 4;  // dealt, six taps, undo, menu, back, background
    ASSERT_GT(explored.size(), openingStates) << err;
    std::size_t endColumn = 0;
    for (std::size_t i = openingStates; i < explored.size(); ++i)
        if (explored[i]["scene"] != "classic" || explored[i]["mode"]["gameState"] != 0) {
            endColumn = i - openingStates + 1;
            break;
        }
    ASSERT_GT(endColumn, 0u) << "the sweeps ended the game";

    std::string script = opening;
    for (std::size_t k = 0; k < endColumn; ++k) script += column(static_cast<int>(k % 12));
    script +=
        "wait 12\nstate\n"
        "press btnrestart\nwait 2.5\nstate\n";
    std::vector<json> s = run(script, code, err);
    ASSERT_EQ(code, 0) << err;
    ASSERT_EQ(s.size(), openingStates + endColumn + 2);

    // Dealt: a full board at score 0.
    EXPECT_EQ(s[0]["scene"], "classic");
    EXPECT_EQ(s[0]["mode"]["gameState"], 0);
    EXPECT_EQ(tiles(s[0]), 168);
    EXPECT_EQ(s[0]["mode"]["displayScore"], 0);

    // The taps: each burst adds a record and points.
    std::size_t lastBurst = 0;
    for (std::size_t i = 1; i <= 6; ++i) {
        ASSERT_EQ(s[i]["scene"], "classic");
        if (s[i]["mode"]["undoDepth"].get<int>() > s[i - 1]["mode"]["undoDepth"].get<int>()) {
            lastBurst = i;
            EXPECT_GT(s[i]["mode"]["displayScore"].get<int>(), s[i - 1]["mode"]["displayScore"].get<int>());
            EXPECT_LT(tiles(s[i]), tiles(s[i - 1]));
        }
    }
    ASSERT_GT(lastBurst, 0u) << "some of the taps burst a group";
    const json& played = s[6];

    // Undo: back to the position before the last burst, with its score.
    const json& undone = s[7];
    EXPECT_EQ(undone["mode"]["board"], s[lastBurst - 1]["mode"]["board"]);
    EXPECT_EQ(undone["mode"]["displayScore"], s[lastBurst - 1]["mode"]["displayScore"]);
    EXPECT_EQ(undone["mode"]["undoDepth"].get<int>(), played["mode"]["undoDepth"].get<int>() - 1);

    // The menu button saves the board and its score; the mode resumes it.
    EXPECT_EQ(s[8]["scene"], "menu");
    EXPECT_EQ(s[8]["saved"]["classic"], true);
    EXPECT_EQ(s[8]["profile"]["classicCurScore"], undone["mode"]["displayScore"]);
    EXPECT_EQ(s[9]["scene"], "classic");
    EXPECT_EQ(s[9]["mode"]["board"], undone["mode"]["board"]);
    EXPECT_EQ(s[9]["mode"]["displayScore"], undone["mode"]["displayScore"]);
    EXPECT_EQ(s[9]["saved"]["classic"], false) << "the saved board is consumed";
    // The background saves the board being played.
    EXPECT_EQ(s[10]["saved"]["classic"], true);

    // The sweeps: the score only rises until no move is left.
    for (std::size_t i = openingStates; i < openingStates + endColumn - 1; ++i) {
        EXPECT_EQ(s[i]["scene"], "classic");
        EXPECT_GE(s[i]["mode"]["displayScore"].get<int>(), s[i - 1]["mode"]["displayScore"].get<int>());
    }
    const json& ended = s[openingStates + endColumn - 1];
    EXPECT_GE(ended["mode"]["gameState"].get<int>(), 3) << "the end sequence runs";

    // The result: the final score (with the bonus) stored as the classic score and best.
    const json& result = s[openingStates + endColumn];
    EXPECT_EQ(result["scene"], "result");
    const int finalScore = result["profile"]["classicCurScore"].get<int>();
    EXPECT_GE(finalScore, ended["mode"]["displayScore"].get<int>());
    EXPECT_EQ(result["profile"]["classicMaxScore"], finalScore);
    EXPECT_EQ(result["saved"]["classic"], false);

    // Restart: a new classic game.
    const json& next = s.back();
    EXPECT_EQ(next["scene"], "classic");
    EXPECT_EQ(next["mode"]["gameState"], 0);
    EXPECT_EQ(tiles(next), 168);
    EXPECT_EQ(next["mode"]["displayScore"], 0);
    EXPECT_EQ(next["mode"]["bestScore"], finalScore);
}

}  // namespace
