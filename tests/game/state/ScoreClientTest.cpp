// The game's client of the score service, on a transport that answers as a test says: nothing is
// sent without a name, a game finished offline waits in the store and goes when the service
// answers, a submission sent again carries the same key, an answer takes it out of the outbox,
// a busy or absent service leaves it there, and the rank comes back.
#include <gtest/gtest.h>

#include <deque>
#include <nlohmann/json.hpp>

#include "game/state/ScoreClient.h"
#include "tests/game/StateFixture.h"

namespace gf::test {
namespace {

// Keeps every request; answers them when the test says, in order.
class FakeTransport : public ScoreTransport {
public:
    struct Request {
        std::string method, url, body;
        Done done;
    };
    void send(const std::string& method, const std::string& url, const std::string& body, Done done) override {
        requests.push_back({method, url, body, std::move(done)});
        sent.push_back(requests.back());
    }
    void poll() override {}
    // Answers the oldest request still open.
    void answer(int status, const std::string& body = "") {
        ASSERT_FALSE(requests.empty());
        Request r = std::move(requests.front());
        requests.pop_front();
        r.done({status, body});
    }
    std::deque<Request> requests;  // open
    std::vector<Request> sent;     // every one
};

class ScoreClientTest : public StateTest {
protected:
    ScoreClientTest() {
        launch();
        ScoreClient::resetForTests();
        ScoreClient::setTransport(&transport);
        ScoreClient::setServiceUrl("http://127.0.0.1:8090/");
    }
    ~ScoreClientTest() override { ScoreClient::resetForTests(); }
    static nlohmann::json body(const FakeTransport::Request& r) { return nlohmann::json::parse(r.body); }
    FakeTransport transport;
    const std::vector<std::pair<int, int>> taps = {{0, 0}, {1, 2}};
};

TEST_F(ScoreClientTest, NothingIsSentWithoutAName) {
    EXPECT_FALSE(ScoreClient::submit("1-5", taps));
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_EQ(ScoreClient::waiting(), 0);
}

TEST_F(ScoreClientTest, ASubmissionIsTheGameAndTheNameAndTheRankComesBack) {
    ScoreClient::setPlayerName("Ada");
    ASSERT_TRUE(ScoreClient::submit("1-5", taps));
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].method, "POST");
    EXPECT_EQ(transport.sent[0].url, "http://127.0.0.1:8090/api/v1/scores");
    const auto sent = body(transport.sent[0]);
    EXPECT_EQ(sent["mode"], "classic");
    EXPECT_EQ(sent["deal"], "1-5");
    EXPECT_EQ(sent["moves"], nlohmann::json::parse("[[0,0],[1,2]]"));
    EXPECT_EQ(sent["name"], "Ada");
    EXPECT_FALSE(sent.contains("score")) << "the service computes the score";
    EXPECT_GE(sent["id"].get<std::string>().size(), 8u);
    transport.answer(200, R"({"score": 1840, "rank": 3, "deal": "1-5"})");
    ASSERT_TRUE(ScoreClient::lastRanked());
    EXPECT_EQ(ScoreClient::lastRanked()->rank, 3);
    EXPECT_EQ(ScoreClient::lastRanked()->score, 1840);
    EXPECT_EQ(ScoreClient::waiting(), 0);
}

TEST_F(ScoreClientTest, AGameFinishedOfflineWaitsAndGoesOnceWithTheSameKey) {
    ScoreClient::setPlayerName("Ada");
    ScoreClient::submit("1-5", taps);
    ScoreClient::submit("1-6", taps);
    ASSERT_EQ(transport.sent.size(), 1u) << "one at a time";
    const std::string firstKey = body(transport.sent[0])["id"];
    struct Step {
        int status;
        int waitingAfter;
    };
    // No answer, a busy service, a failing one, none at that address (a static page server):
    // the game stays, and goes again with its key.
    for (const Step step : {Step{-1, 2}, Step{429, 2}, Step{503, 2}, Step{404, 2}}) {
        transport.answer(step.status, "{}");
        EXPECT_EQ(ScoreClient::waiting(), step.waitingAfter) << step.status;
        ScoreClient::flush();
        EXPECT_EQ(body(transport.sent.back())["id"], firstKey) << step.status;
    }
    // The outbox is in the store: a new run (here, a client that forgot everything) sends it.
    ScoreClient::resetForTests();
    ScoreClient::setTransport(&transport);
    transport.requests.clear();
    ScoreClient::flush();
    EXPECT_EQ(body(transport.sent.back())["id"], firstKey);
    transport.answer(200, R"({"score": 10, "rank": 1, "deal": "1-5"})");
    // The first is done; the second follows at once, with a key of its own.
    EXPECT_EQ(ScoreClient::waiting(), 1);
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_EQ(body(transport.requests.front())["deal"], "1-6");
    EXPECT_NE(body(transport.requests.front())["id"], firstKey);
}

TEST_F(ScoreClientTest, ARefusedGameLeavesTheOutboxAndSaysWhy) {
    ScoreClient::setPlayerName("Ada");
    ScoreClient::submit("1-5", taps);
    transport.answer(400, R"({"error": "move 1 [0, 0] taps a tile with no neighbour of its colour"})");
    EXPECT_EQ(ScoreClient::waiting(), 0);
    EXPECT_EQ(ScoreClient::lastRefusal(), "move 1 [0, 0] taps a tile with no neighbour of its colour");
    EXPECT_FALSE(ScoreClient::lastRanked());
}

TEST_F(ScoreClientTest, ABoardIsReadAndAnAnswerOfAnotherShapeIsNone) {
    struct Case {
        int status;
        const char* body;
        int entries;  // -1: no board
    };
    const Case cases[] = {
        {200, R"({"scores": [{"rank": 1, "name": "Ada", "score": 9000}, {"rank": 2, "name": "Bo", "score": 10}]})", 2},
        {200, R"({"scores": []})", 0},
        {200, "<html>a proxy's page</html>", -1},
        {200, R"({"scores": [{"rank": "first"}]})", -1},
        {503, R"({"error": "busy"})", -1},
        {-1, "", -1},
    };
    for (const Case& c : cases) {
        std::optional<std::vector<OnlineScore>> got;
        bool called = false;
        ScoreClient::fetchBoard("1-632142907", 10, [&](std::optional<std::vector<OnlineScore>> scores) {
            called = true;
            got = std::move(scores);
        });
        EXPECT_EQ(transport.requests.back().url, "http://127.0.0.1:8090/api/v1/scores?mode=classic&deal=1-632142907&limit=10");
        transport.answer(c.status, c.body);
        ASSERT_TRUE(called) << c.body;
        EXPECT_EQ(got ? static_cast<int>(got->size()) : -1, c.entries) << c.body;
    }
    // A deal id that is not one never reaches the address.
    bool refused = false;
    ScoreClient::fetchBoard("1-5&limit=100", 10, [&](auto scores) { refused = !scores; });
    EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace gf::test
