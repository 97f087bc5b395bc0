// A store written by the program before the game moved into its session (tests/e2e/fixtures:
// a classic, a survival and a level-mode game each left in play) loads in today's program: each
// mode goes on with the board, the score, the deal and the level the older program showed when it
// went on from the same store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/e2e/Spawn.h"
#include "tests/support/Process.h"

namespace {

using gf::test::Scratch;
using json = nlohmann::json;

TEST(StoredGames, AStoreFromBeforeTheSessionGoesOnInEveryModeAsItDidThen) {
    const std::filesystem::path fixtures = std::filesystem::path(GF_SOURCE_DIR) / "tests" / "e2e" / "fixtures";
    Scratch s;
    std::filesystem::copy_file(fixtures / "games-left-in-play.db", s.file("store.db"));
    json expected;
    std::ifstream(fixtures / "games-left-in-play.json") >> expected;
    ASSERT_EQ(expected.size(), 3u);

    const std::string script =
        "wait 5\nstate\npress btnclassic\nwait 2.5\nstate\npress btn_menu\nwait 1.5\npress btnsurvival\nwait 2.5\nstate\n"
        "press btn_menu\nwait 1.5\npress btncasual\nwait 1\npress btnyes\nwait 3\nstate\n";
    const gf::test::ProcessResult run = gf::test::runProcess(
        gf::test::programPath(),
        {"--headless", "--seed", "21", "--date", "2026-01-05", "--store", s.file("store.db"), "--script", "-"}, script);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<json> states;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);)
        if (!line.empty() && line[0] == '{') states.push_back(json::parse(line));
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0]["saved"], (json{{"casual", true}, {"classic", true}, {"survive", true}}));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const json& want = expected[i];
        const json& got = states[i + 1];
        SCOPED_TRACE(want["scene"].get<std::string>());
        ASSERT_EQ(got["scene"], want["scene"]);
        for (const auto& [key, value] : want.items()) {
            if (key == "scene") continue;
            EXPECT_EQ(got["mode"][key], value) << key;
        }
    }
}

}  // namespace
