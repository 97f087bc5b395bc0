// The game and the score service together: the real glimmerfold program plays classic games
// (its bot) with a name and the service's address, and the service ranks each with the score the
// game showed; a game finished while the service was away goes at the next start, once.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <regex>

#include "tests/server/ServiceProcess.h"
#include "tests/support/Process.h"

namespace {

using gf::test::ServiceProcess;
using nlohmann::json;

// The scores on the board of `deal`, best first.
std::vector<long> boardScores(ServiceProcess& service, const std::string& deal) {
    auto client = service.client();
    std::vector<long> scores;
    const gf::test::Answer board = gf::test::get(*client, "/api/v1/scores?mode=classic&deal=" + deal + "&limit=100");
    for (const json& entry : board.body["scores"]) scores.push_back(entry["score"].get<long>());
    return scores;
}

// The bot's games: "score mean M, median D, best B".
long botBest(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, std::regex("best (\\d+)")) ? std::stol(m[1]) : -1;
}

// The deal id of the last classic board the game dealt, from its store.
std::string lastDealOf(const std::string& storeFile) {
    const auto r = gf::test::runProcess("/usr/bin/sqlite3", {storeFile, "SELECT value FROM settings WHERE key = 'classicdeal'"});
    std::string digits;
    for (char c : r.out)
        if (c >= '0' && c <= '9') digits += c;
    return digits.empty() ? "" : "1-" + digits;
}

TEST(GameSubmission, ABotsGameIsRankedWithTheScoreTheGameShowedAndAGameFinishedOfflineGoesLaterOnce) {
    const std::string folder = gf::test::freshFolder("game");
    const std::string store = gf::test::testStore(folder), gameStore = folder + "/game.db";
    // A port nothing listens on: a service started and stopped.
    int deadPort = 0;
    {
        ServiceProcess gone(store, folder + "/service.log");
        ASSERT_TRUE(gone.started()) << gone.startError();
        deadPort = gone.port();
        gone.stop(SIGTERM);
    }
    const std::string program = gf::test::programPath();
    const auto offline = gf::test::runProcess(program, {"--headless", "--bot", "1", "--mode", "classic", "--seed", "11", "--store", gameStore,
                                                        "--scores-url", "http://127.0.0.1:" + std::to_string(deadPort), "--player-name", "Bot"});
    ASSERT_EQ(offline.exitCode, 0) << offline.err;
    const long score = botBest(offline.out);
    ASSERT_GT(score, 0) << offline.out;

    ServiceProcess service(store, folder + "/service.log");
    ASSERT_TRUE(service.started()) << service.startError();
    // The next start sends what waited (the menu sends the outbox), to the address given now.
    for (int run = 0; run < 2; ++run) {
        const auto later = gf::test::runProcess(program, {"--headless", "--frames", "200", "--store", gameStore, "--scores-url",
                                                          "http://127.0.0.1:" + std::to_string(service.port())});
        ASSERT_EQ(later.exitCode, 0) << later.err;
    }
    const std::string deal = lastDealOf(gameStore);
    ASSERT_FALSE(deal.empty());
    EXPECT_EQ(boardScores(service, deal), std::vector<long>{score}) << "once, with the game's own score";

    // Online from the start: a second game goes at once and is ranked.
    const auto online = gf::test::runProcess(program, {"--headless", "--bot", "1", "--mode", "classic", "--seed", "12", "--store", gameStore});
    ASSERT_EQ(online.exitCode, 0) << online.err;
    const std::string second = lastDealOf(gameStore);
    EXPECT_EQ(boardScores(service, second), std::vector<long>{botBest(online.out)});
}

}  // namespace
