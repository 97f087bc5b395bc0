// The score service under load: 2,000 submissions from 50 clients at once, valid and tampered
// games mixed, and the service killed (SIGKILL) halfway and started again on the same store. Every
// valid game is ranked, every tampered one refused, and every acknowledged score is on its board
// once. It prints the requests a second and the latencies (bench/README.md has the figures); it
// asserts none of them.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "tests/server/ServiceProcess.h"
#include "tests/server/TestGames.h"

namespace {

using gf::test::Answer;
using gf::test::ServiceProcess;
using gf::test::TestGame;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kSubmissions = 2000, kClients = 50, kDeals = 100;

TEST(ScoreServiceLoad, TwoThousandSubmissionsFromFiftyClientsWithAKillHalfway) {
    const std::string folder = gf::test::freshFolder("load");
    const std::string store = gf::test::testStore(folder);
    const std::vector<std::string> args = {"--rate", "0", "--quiet"};

    std::vector<TestGame> games;
    for (int d = 0; d < kDeals; ++d) games.push_back(gf::test::finishedGame(gf::test::freshDeal(1000 + d), 30));
    // Every fourth submission is tampered with, three ways in turn: the last move dropped, a move
    // added after the end, the first move moved onto a lone tile (the claimed score is always
    // higher; it is never read).
    const auto body = [&](int i) {
        const TestGame& game = games[static_cast<std::size_t>(i % kDeals)];
        json moves = game.moves;
        if (i % 4 == 3) {
            switch ((i / 4) % 3) {
            case 0: moves.erase(moves.end() - 1); break;
            case 1: moves.push_back({0, 0}); break;
            default: moves[0] = gf::test::loneTile(game.deal); break;
            }
        }
        return json{{"mode", "classic"}, {"deal", game.deal}, {"moves", moves}, {"name", "L" + std::to_string(i)},
                    {"id", "load-" + std::to_string(i) + "-" + gf::test::freshId()}, {"score", 123456}}
            .dump();
    };
    std::vector<std::string> bodies;
    for (int i = 0; i < kSubmissions; ++i) bodies.push_back(body(i));

    auto service = std::make_unique<ServiceProcess>(store, folder + "/service.log", args);
    ASSERT_TRUE(service->started()) << service->startError();
    std::atomic<int> port{service->port()};

    std::mutex mutex;
    std::vector<double> latencies;                 // milliseconds, of the answered requests
    std::map<int, long> ranked;                    // submission → rank
    std::vector<int> refused, wronglyRanked, wronglyRefused;
    std::atomic<int> next{0}, acknowledged{0}, retries{0};
    std::atomic<bool> giveUp{false};
    const auto started = Clock::now();

    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            for (int i = next++; i < kSubmissions; i = next++) {
                const bool valid = i % 4 != 3;
                // The same body, with its id, until an answer comes: after the kill it goes to the
                // service started again, and a score stored just before it died counts once.
                for (;;) {
                    if (giveUp) return;
                    httplib::Client client("127.0.0.1", port.load());
                    client.set_connection_timeout(std::chrono::seconds(2));
                    client.set_read_timeout(std::chrono::seconds(20));
                    const auto sent = Clock::now();
                    const Answer answer = gf::test::post(client, "/api/v1/scores", bodies[static_cast<std::size_t>(i)]);
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                    if (answer.status == -1 || answer.status == 503) {
                        ++retries;
                        gf::test::waitFor([&] { return giveUp || port.load() != 0; });
                        continue;
                    }
                    std::lock_guard lock(mutex);
                    latencies.push_back(ms);
                    if (answer.status == 200) {
                        ranked[i] = answer.body["rank"].get<long>();
                        ++acknowledged;
                        if (!valid) wronglyRanked.push_back(i);
                    } else {
                        refused.push_back(i);
                        if (valid) wronglyRefused.push_back(i);
                    }
                    break;
                }
            }
        });
    }

    // Halfway, the service is killed and started again on the same store.
    const bool halfway = gf::test::waitFor([&] { return acknowledged >= kSubmissions * 3 / 8; }, std::chrono::seconds(120));
    const auto killedAt = Clock::now();
    port = 0;
    service->stop(SIGKILL);
    service = std::make_unique<ServiceProcess>(store, folder + "/service.log", args);
    const bool restarted = service->started();
    const double restartMs = std::chrono::duration<double, std::milli>(Clock::now() - killedAt).count();
    if (restarted) port = service->port();
    const bool done = gf::test::waitFor([&] { return next >= kSubmissions + kClients; }, std::chrono::seconds(180));
    giveUp = !done || !restarted;
    for (std::thread& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    ASSERT_TRUE(halfway && restarted && done) << "halfway " << halfway << ", restarted " << restarted << ", done " << done;

    EXPECT_TRUE(wronglyRanked.empty()) << wronglyRanked.size() << " tampered games were ranked";
    EXPECT_TRUE(wronglyRefused.empty()) << wronglyRefused.size() << " valid games were refused";
    EXPECT_EQ(ranked.size() + refused.size(), static_cast<std::size_t>(kSubmissions));

    // Every acknowledged score is on its board, once; nothing refused is.
    auto client = service->client();
    std::map<std::string, int> stored;
    for (const TestGame& game : games) {
        const Answer top = gf::test::get(*client, "/api/v1/scores?mode=classic&deal=" + game.deal + "&limit=100");
        ASSERT_EQ(top.status, 200) << top.text;
        for (const json& entry : top.body["scores"]) ++stored[entry["name"].get<std::string>()];
    }
    for (const auto& [i, rank] : ranked) EXPECT_EQ(stored["L" + std::to_string(i)], 1) << "submission " << i;
    for (int i : refused) EXPECT_EQ(stored.count("L" + std::to_string(i)), 0u) << "submission " << i;

    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) { return latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))]; };
    std::printf("load (%s): %d submissions from %d clients in %.2f s = %.0f requests/s (a restart of %.0f ms inside), "
                "p50 %.2f ms, p99 %.2f ms, %d sent again after the kill\n",
                std::getenv("GF_SCORES_TEST_DB") ? "postgresql" : "sqlite", kSubmissions, kClients, seconds, kSubmissions / seconds,
                restartMs, at(0.5), at(0.99), retries.load());
}

}  // namespace
