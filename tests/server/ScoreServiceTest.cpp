// The score service as its clients meet it: the real program on a loopback port, its answers to
// good and bad submissions, its ranks, and no acknowledged score lost when it is stopped or
// killed. The same tests run against SQLite and, with GF_SCORES_TEST_DB set, PostgreSQL.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "play/Session.h"
#include "rules/Board.h"
#include "rules/Deal.h"
#include "rules/DealId.h"
#include "tests/server/ServiceProcess.h"
#include "tests/server/TestGames.h"

namespace {

using gf::test::Answer;
using gf::test::ServiceProcess;
using gf::test::TestGame;
using nlohmann::json;

// Runs the score service as a child process and checks it only through HTTP answers, its log and
// its exit status. Tests on the fixture share one shape: a game is built locally, sent by
// submit(), and the ranking read back by board(). The suites named Limits and Durability start
// their own process instead, because they need other arguments, a stop or a restart. When
// GF_SCORES_TEST_DB is set the tests share one database, so they take deals from freshDeal() with
// different offsets and ids from freshId(), and expect a new deal's board to be empty.
std::string logOf(const std::string& folder) {
    std::ifstream in(folder + "/service.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a new process and a new folder. The store is new too with SQLite, but not when
// GF_SCORES_TEST_DB names a database. Members are destroyed in reverse order: the client first,
// then the service, whose destructor kills the process.
class ScoreService : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = gf::test::freshFolder(name);
        // The tests on this fixture expect no 429 under --rate 0, though the refusals test alone
        // posts some fifty bodies in a row.
        service = std::make_unique<ServiceProcess>(gf::test::testStore(folder), folder + "/service.log", std::vector<std::string>{"--rate", "0"});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // the null client. The log is added to the message because the service's stderr goes
        // there.
        ASSERT_TRUE(service->started()) << service->startError() << "\n" << logOf(folder);
        client = service->client();
        // The run against PostgreSQL is one: the service says which store it keeps.
        const char* url = std::getenv("GF_SCORES_TEST_DB");
        EXPECT_EQ(gf::test::get(*client, "/api/v1/health").body["store"], url && *url ? "postgresql" : "sqlite");
    }
    Answer submit(const std::string& body) { return gf::test::post(*client, "/api/v1/scores", body); }
    // The deal goes into the query unescaped, so it must hold only characters that are plain in a
    // URL, as ids like 1-5 or 1-5-40x40-5 do.
    Answer board(const std::string& deal, int limit = 10) {
        return gf::test::get(*client, "/api/v1/scores?mode=classic&deal=" + deal + "&limit=" + std::to_string(limit));
    }

    std::string folder;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<httplib::Client> client;
};

// A refusal is one line that says why: the status, and a part of the line.
void expectRefused(const Answer& answer, int status, const std::string& reasonPart, const std::string& what) {
    EXPECT_EQ(answer.status, status) << what << ": " << answer.text;
    // ASSERT leaves only this helper, so a table of cases goes on with its next entry. It has to
    // come before the lookup below, since reading a missing key of a const json is undefined.
    ASSERT_TRUE(answer.body.is_object() && answer.body.contains("error")) << what << ": " << answer.text;
    const std::string error = answer.body["error"].get<std::string>();
    EXPECT_NE(error.find(reasonPart), std::string::npos) << what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << what;
}

// Most cases spoil one thing in an otherwise good submission, so that the refusal can be put down
// to that one thing. The reason is matched by a part of the line, which leaves the rest of the
// wording free to change.
TEST_F(ScoreService, BadSubmissionsAreRefusedWithOneLineSayingWhy) {
    const TestGame game = gf::test::finishedGame(gf::test::freshDeal(0), 200);
    const json good = json::parse(gf::test::submission(game, "Ada", gf::test::freshId()));
    // The key is set after the fresh id, so with("id", ...) still sends the value it was given.
    const auto with = [&](const char* key, json value) {
        json body = good;
        body["id"] = gf::test::freshId();
        body[key] = std::move(value);
        return body.dump();
    };
    // These bodies keep the id of the good submission. Refusing them must not use that id up,
    // because the good one is sent with it at the end.
    const auto without = [&](const char* key) {
        json body = good;
        body.erase(key);
        return body.dump();
    };
    // The variants start as copies of a finished game, apart from tooMany, which is built from
    // nothing.
    json afterTheEnd = game.moves, unfinished = game.moves, tooMany = json::array(), lone = game.moves;
    afterTheEnd.push_back({0, 0});
    // With its last move gone the replay stops one move short of the end.
    unfinished.erase(unfinished.end() - 1);
    // The 14x12 board has 168 tiles and a tap needs a group of at least two, so a game has at most
    // 168 / 2 = 84 moves. 85 is the first count over it.
    for (int i = 0; i < 85; ++i) tooMany.push_back({0, 0});
    // The tile is alone on the board as dealt, so it must be the first move; later taps would have
    // changed its neighbours.
    lone[0] = gf::test::loneTile(game.deal);
    // This makes 10,000 bytes. The expected status is 400 and not 413, so the body must be refused
    // for its depth and not for its size.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');

    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* reason;
    };
    // Some bodies are written by hand because a json value could not produce them: dump() throws
    // on bytes that are not UTF-8, for one. Literals such as "\x8b" "b" are split because a hex
    // escape takes every hex digit that follows, and the b would become part of it. For the rows,
    // 18446744073709551615 is still a whole number and so is off the board, while 1e300 is a
    // floating-point value and fails the whole-number check.
    const Case cases[] = {
        {"no JSON", "{\"mode\": ", 400, "not JSON"},
        {"an empty body", "", 400, "not JSON"},
        {"a list", "[1, 2]", 400, "not a JSON object"},
        {"a string", "\"classic\"", 400, "not a JSON object"},
        {"deep JSON", deep, 400, "nests deeper"},
        {"a move nested deep", with("moves", json::parse("[[[[[[1]]]]]]")), 400, "nests deeper"},
        {"a body over the limit", "{\"name\": \"" + std::string(20000, 'a') + "\"}", 413, "larger than"},
        {"no mode", without("mode"), 400, "\"mode\" is missing"},
        {"a number for the mode", with("mode", 1), 400, "\"mode\" is a number"},
        {"an unknown mode", with("mode", "speedrun"), 400, "not one of the game's modes"},
        {"a mode not ranked", with("mode", "survival"), 400, "not ranked yet"},
        {"no deal", without("deal"), 400, "\"deal\" is missing"},
        {"a boolean deal", with("deal", true), 400, "\"deal\" is a boolean"},
        {"an object deal", with("deal", json::object()), 400, "\"deal\" is a object"},
        {"an unknown generator", with("deal", "2-12345"), 400, "version 2 is unknown"},
        {"deal 0", with("deal", "1-0"), 400, "out of range"},
        {"a deal past the last", with("deal", 1000000000), 400, "out of range"},
        {"a huge deal number", "{\"mode\":\"classic\",\"deal\":99999999999999999999999,\"moves\":[],\"name\":\"a\",\"id\":\"abcdefgh\"}",
         400, "\"deal\" is a number"},
        {"a negative deal", with("deal", -5), 400, "a deal id is"},
        {"a deal of a board too large", with("deal", "1-5-40x40-5"), 400, "not one this build can deal"},
        {"no moves", without("moves"), 400, "\"moves\" is missing"},
        {"moves as text", with("moves", "[[0,0]]"), 400, "not a list"},
        {"a move of one number", with("moves", json::parse("[[1]]")), 400, "not a [row, column] pair"},
        {"a move of text", with("moves", json::parse("[[\"a\", 1]]")), 400, "a string where a whole number"},
        {"a move of fractions", with("moves", json::parse("[[1.5, 2]]")), 400, "a number where a whole number"},
        {"a huge row", with("moves", json::parse("[[18446744073709551615, 0]]")), 400, "off the 14x12 board"},
        {"a row past all numbers", with("moves", json::parse("[[1e300, 0]]")), 400, "where a whole number"},
        {"a negative row", with("moves", json::parse("[[-1, 0]]")), 400, "off the 14x12 board"},
        {"a column past the edge", with("moves", json::parse("[[0, 12]]")), 400, "off the 14x12 board"},
        {"more moves than a game has", with("moves", tooMany), 400, "at most 84"},
        {"a tap on a lone tile", with("moves", lone), 400, "no neighbour of its colour"},
        {"a move after the end", with("moves", afterTheEnd), 400, "after the end of the game"},
        {"a game not finished", with("moves", unfinished), 400, "the game is not over"},
        {"no moves at all", with("moves", json::array()), 400, "the game is not over"},
        {"no name", without("name"), 400, "\"name\" is missing"},
        {"a number for a name", with("name", 7), 400, "\"name\" is a number"},
        {"an empty name", with("name", ""), 400, "the name is empty"},
        {"a name of 25 characters", with("name", std::string(25, 'n')), 400, "longer than 24"},
        {"a name of 25 wide characters", with("name", [] { std::string s; for (int i = 0; i < 25; ++i) s += "\xe5\x90\x8d"; return s; }()), 400, "longer than 24"},
        {"a bell in the name", with("name", "ding\x07"), 400, "control or invisible"},
        {"a line break in the name", with("name", "two\nlines"), 400, "control or invisible"},
        {"a NUL in the name", "{\"mode\":\"classic\",\"deal\":\"" + game.deal + "\",\"moves\":" + game.moves.dump() +
                                  ",\"name\":\"a\\u0000b\",\"id\":\"abcdefgh1\"}", 400, "control or invisible"},
        {"a right-to-left override in the name", with("name", "abc\xe2\x80\xae" "def"), 400, "control or invisible"},
        {"a zero-width space in the name", with("name", "a\xe2\x80\x8b" "b"), 400, "control or invisible"},
        {"a C1 control in the name", with("name", "a\xc2\x85" "b"), 400, "control or invisible"},
        {"a space before the name", with("name", " Ada"), 400, "starts or ends with a space"},
        {"bytes that are no UTF-8", "{\"mode\":\"classic\",\"deal\":\"1-5\",\"moves\":[],\"name\":\"\xff\xfe\",\"id\":\"abcdefgh\"}", 400, "not JSON"},
        {"a lone surrogate", "{\"mode\":\"classic\",\"deal\":\"1-5\",\"moves\":[],\"name\":\"\\ud800\",\"id\":\"abcdefgh\"}", 400, "not JSON"},
        {"no id", without("id"), 400, "\"id\" is missing"},
        {"a number for the id", with("id", 12345678), 400, "\"id\" is a number"},
        {"a short id", [&] { json b = good; b["id"] = "abc"; return b.dump(); }(), 400, "8 to 64"},
        {"an id with quotes", [&] { json b = good; b["id"] = "abc'; DROP TABLE scores; --"; return b.dump(); }(), 400, "other than letters"},
    };
    for (const Case& c : cases) expectRefused(submit(c.body), c.status, c.reason, c.what);

    // None of them was stored; the good one is still taken.
    EXPECT_EQ(board(game.deal).body["scores"].size(), 0u);
    // This shows that the base of the cases above was acceptable, so they were not refused for a
    // fault they all shared.
    const Answer accepted = submit(good.dump());
    EXPECT_EQ(accepted.status, 200) << accepted.text;
    EXPECT_EQ(board(game.deal).body["scores"].size(), 1u);
}

TEST_F(ScoreService, BadQueriesAreRefusedWithOneLineSayingWhy) {
    struct Case {
        const char* path;
        int status;
        const char* reason;
    };
    // Limits 0 and 101 lie just outside the range of 1 to 100. The %27%20OR%20true part decodes to
    // a quote and SQL text, which must fail as a malformed deal id.
    const Case cases[] = {
        {"/api/v1/scores?mode=classic", 400, "\"deal\" is missing"},
        {"/api/v1/scores?mode=classic&deal=3-5", 400, "version 3 is unknown"},
        {"/api/v1/scores?mode=classic&deal=1-5%27%20OR%20true--", 400, "a deal id is"},
        {"/api/v1/scores?mode=level&deal=1-5", 400, "not a ranked mode"},
        {"/api/v1/scores?mode=classic&deal=1-5&limit=0", 400, "1 to 100"},
        {"/api/v1/scores?mode=classic&deal=1-5&limit=101", 400, "1 to 100"},
        {"/api/v1/scores?mode=classic&deal=1-5&limit=ten", 400, "1 to 100"},
        {"/api/v1/scores?mode=classic&deal=1-5&limit=-1", 400, "1 to 100"},
        {"/api/v1/nothing", 404, "no such resource"},
    };
    for (const Case& c : cases) expectRefused(gf::test::get(*client, c.path), c.status, c.reason, c.path);
}

// The session's own score of a game: what the window shows at its end.
long sessionScore(const std::string& deal, const json& moves) {
    // The parsed id is used without a check, so the caller must pass a valid deal id.
    const rules::DealId id = *rules::parseDealId(deal).id;
    play::Setup setup = play::Setup::forMode(play::Mode::Classic, id.number);
    // forMode() knows only the deal number; the size and the colours must come from the id, or a
    // variant board would be replayed as the mode's usual one.
    setup.rows = id.rows, setup.cols = id.cols, setup.colours = id.colours;
    std::vector<play::Move> taps;
    for (const json& move : moves) taps.push_back(play::Move::tap(move[0], move[1]));
    std::string error;
    const play::Session session = play::Session::replay(setup, taps, &error);
    // EXPECT is used because GoogleTest's ASSERT macros cannot be used in a function that returns
    // a value. A replay that stops early is reported here and its score is still returned.
    EXPECT_TRUE(error.empty() && session.gameOver()) << deal << ": " << error;
    return session.score();
}

// A game played to its end by always taking the session's hint (the largest group).
TestGame hintGame(const std::string& deal) {
    const rules::DealId id = *rules::parseDealId(deal).id;
    play::Setup setup = play::Setup::forMode(play::Mode::Classic, id.number);
    setup.rows = id.rows, setup.cols = id.cols, setup.colours = id.colours;
    play::Session session(setup);
    TestGame game{deal, json::array(), 0};
    while (!session.gameOver()) {
        const rules::Group group = session.hint();
        // One cell is enough to name a group, so the first is tapped. This needs a hint with at
        // least one cell as long as the game is not over.
        const int cell = group.cells[0];
        const int row = session.board().rowOf(cell), col = session.board().colOf(cell);
        game.moves.push_back({row, col});
        // Without this exit a refused tap would leave the board as it was, and the same hint would
        // be tried for ever. The move is already in the list by then, so the server's refusal
        // would fail the test.
        if (!session.tap({row, col}).accepted) break;
    }
    game.score = session.score();
    return game;
}

// Three scores must agree for each game: the server's answer, a local replay of the same moves,
// and the score kept with the game when it was made.
TEST_F(ScoreService, TheServerScoresEveryGameByItsOwnReplay) {
    // Games of several deals, poor and good, and on boards of other sizes and colours; the
    // claimed score is never read.
    std::vector<TestGame> games;
    // The second argument alternates 50, 5000, 50, 5000, which gives games of different quality on
    // four deals.
    for (int i = 0; i < 4; ++i) games.push_back(gf::test::finishedGame(gf::test::freshDeal(10 + i), i % 2 ? 5000 : 50));
    // finishedGame() is called with a bare number, while these boards need the full id with size
    // and colours, so hintGame() plays them.
    for (const char* variant : {"-10x10-4", "-15x15-5", "-6x9-3"}) games.push_back(hintGame("1-" + std::to_string(gf::test::freshDeal(15)) + variant));
    for (std::size_t i = 0; i < games.size(); ++i) {
        const TestGame& game = games[i];
        json body = json::parse(gf::test::submission(game, "Replay " + std::to_string(i), gf::test::freshId()));
        // An absurd claim makes it plain if the server ever copies it: no comparison below could
        // then hold.
        body["score"] = 9999999;
        const Answer answer = submit(body.dump());
        ASSERT_EQ(answer.status, 200) << game.deal << ": " << answer.text;
        EXPECT_EQ(answer.body["score"].get<long>(), sessionScore(game.deal, game.moves)) << game.deal;
        EXPECT_EQ(answer.body["score"].get<long>(), game.score) << game.deal;
        // The deal is new and this is its first score, so the rank must be 1.
        EXPECT_EQ(answer.body["rank"].get<long>(), 1);
        EXPECT_EQ(answer.body["deal"], game.deal);
        const Answer top = board(game.deal);
        // This must be fatal, since the next line reads the first entry.
        ASSERT_EQ(top.body["scores"].size(), 1u);
        EXPECT_EQ(top.body["scores"][0]["score"].get<long>(), game.score);
    }
    // A bare number is the same deal as its id.
    const TestGame game = gf::test::finishedGame(gf::test::freshDeal(20), 100);
    json body = json::parse(gf::test::submission(game, "Bare", gf::test::freshId()));
    // The deal is sent as a JSON number here, and the answer must still give the full id text.
    body["deal"] = rules::parseDealId(game.deal).id->number;
    EXPECT_EQ(submit(body.dump()).body["deal"], game.deal);
}

TEST_F(ScoreService, ATamperedMoveListIsRefused) {
    const TestGame game = gf::test::finishedGame(gf::test::freshDeal(30), 3000);
    // The cases write to the second move and cut the list in half, so a very short game would not
    // exercise them. Four moves cut in half leave two.
    ASSERT_GE(game.moves.size(), 4u);
    struct Case {
        const char* what;
        std::function<void(json&)> tamper;
        const char* reason;
    };
    // Rows run from 0 to 13 on this board, so row 14 is the first one off it.
    const Case cases[] = {
        {"the last move dropped", [](json& m) { m.erase(m.end() - 1); }, "not over"},
        {"half the game dropped", [](json& m) { m.erase(m.begin() + static_cast<long>(m.size() / 2), m.end()); }, "not over"},
        {"a move added at the end", [](json& m) { m.push_back(m.back()); }, "after the end"},
        {"the first move on a lone tile", [&](json& m) { m[0] = gf::test::loneTile(game.deal); }, "no neighbour"},
        {"a move off the board", [](json& m) { m[1] = json::array({14, 0}); }, "off the 14x12 board"},
    };
    for (const Case& c : cases) {
        // Each case spoils its own copy, so the changes do not add up from one case to the next.
        json moves = game.moves;
        c.tamper(moves);
        // The claimed score is 100 above the true one; the refusal must still name the move list
        // and not the claim.
        const json body = {{"mode", "classic"}, {"deal", game.deal}, {"moves", moves}, {"name", "Mallory"},
                           {"id", gf::test::freshId()}, {"score", game.score + 100}};
        expectRefused(submit(body.dump()), 400, c.reason, c.what);
    }
    // A refused game must leave no row behind, not even one with the score reached before the bad
    // move.
    EXPECT_EQ(board(game.deal).body["scores"].size(), 0u);
}

// A client that got no answer can send the same submission again under the same id. The id stands
// for the whole submission, the name included: the same moves under another name are refused with
// 409.
TEST_F(ScoreService, ARepeatedIdIsAnsweredAsTheFirstTimeAndCountedOnce) {
    const TestGame game = gf::test::finishedGame(gf::test::freshDeal(40), 500);
    const std::string id = gf::test::freshId();
    const Answer first = submit(gf::test::submission(game, "Once", id));
    ASSERT_EQ(first.status, 200) << first.text;
    for (int i = 0; i < 3; ++i) {
        const Answer again = submit(gf::test::submission(game, "Once", id));
        EXPECT_EQ(again.status, 200);
        // The whole body is compared, so the rank and the score must come back just as they were
        // the first time.
        EXPECT_EQ(again.body, first.body);
    }
    EXPECT_EQ(board(game.deal).body["scores"].size(), 1u);
    // The same key with another game is a client's mistake, said so.
    expectRefused(submit(gf::test::submission(game, "Someone else", id)), 409, "sent before with another game", "a reused id");
    // The refused reuse must not add a second row under the other name.
    EXPECT_EQ(board(game.deal).body["scores"].size(), 1u);
}

TEST_F(ScoreService, RanksGoByScoreThenByArrival) {
    const std::uint32_t number = gf::test::freshDeal(50);
    const TestGame good = gf::test::finishedGame(number, 5000);
    const TestGame poor = gf::test::finishedGame(number, 1);
    // The ranks below mean nothing if both games score the same, so the test stops here in that
    // case.
    ASSERT_GT(good.score, poor.score);
    struct Step {
        // A reference is enough, because both games live in the test body longer than the steps
        // do.
        const TestGame& game;
        const char* name;
        long rank;
    };
    // The rank is the place at the moment of sending. The first poor game is alone and gets 1; the
    // first good one passes it and gets 1; the second good one ties and comes after the earlier,
    // so 2; the second poor one has two good games and the earlier poor one ahead, so 4.
    const Step steps[] = {{poor, "first poor", 1}, {good, "first good", 1}, {good, "second good", 2}, {poor, "second poor", 4}};
    for (const Step& step : steps) {
        const Answer answer = submit(gf::test::submission(step.game, step.name, gf::test::freshId()));
        ASSERT_EQ(answer.status, 200) << answer.text;
        EXPECT_EQ(answer.body["rank"].get<long>(), step.rank) << step.name;
    }
    const json scores = board(good.deal).body["scores"];
    ASSERT_EQ(scores.size(), 4u);
    // The first poor game was sent first but ends third: arrival only settles the order between
    // equal scores.
    const char* order[] = {"first good", "second good", "first poor", "second poor"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(scores[i]["name"], order[i]);
        EXPECT_EQ(scores[i]["rank"].get<long>(), static_cast<long>(i) + 1);
        // The date has 10 characters, the T one, the time 8 and the Z one, which makes 20.
        EXPECT_EQ(scores[i]["at"].get<std::string>().size(), 20u) << "a UTC time like 2027-01-02T10:00:00Z";
    }
    EXPECT_EQ(board(good.deal, 1).body["scores"].size(), 1u);
    // Another board's table is another table.
    EXPECT_EQ(board(gf::test::finishedGame(number + 1, 1).deal).body["scores"].size(), 0u);
}

// The names must come back byte for byte, neither escaped nor cut. Each keeps to the rules for
// names, the longest being 23 characters, so none may be refused.
TEST_F(ScoreService, NamesAreKeptAsSentWhateverTheyLookLike) {
    const TestGame game = gf::test::finishedGame(gf::test::freshDeal(60), 100);
    const std::vector<std::string> names = {
        "');DROP TABLE scores;--", "x' OR '1'='1", "\"; DELETE FROM scores--", "<img src=x onerror=1>",
        "Zo\xc3\xab", "\xe5\x90\x8d\xe4\xba\xba", "\xf0\x9f\x99\x82 player", "back\\slash", "%s%n%x", "a b",
    };
    for (const std::string& name : names) {
        // The same game is sent each time with a new id, so the entries tie on score and must
        // still be stored as separate rows.
        const Answer answer = submit(gf::test::submission(game, name, gf::test::freshId()));
        EXPECT_EQ(answer.status, 200) << name << ": " << answer.text;
    }
    std::multiset<std::string> stored;
    // There are ten names and board() asks for ten rows by default. The larger limit lets an
    // unexpected eleventh row show up.
    const Answer top = board(game.deal, 100);
    for (const json& entry : top.body["scores"]) stored.insert(entry["name"].get<std::string>());
    // The multiset ignores the order but keeps the counts, so a name stored twice or lost is
    // noticed.
    EXPECT_EQ(stored, std::multiset<std::string>(names.begin(), names.end()));
    EXPECT_EQ(gf::test::get(*client, "/api/v1/health").status, 200);
}

TEST_F(ScoreService, TheDailyDealIsTheGamesOwnForTodayInUtc) {
    const Answer daily = gf::test::get(*client, "/api/v1/daily");
    ASSERT_EQ(daily.status, 200);
    const std::string date = daily.body["date"];
    // The fixed positions rely on a date written as YYYY-MM-DD: the year at 0, the month at 5 and
    // the day at 8.
    const int year = std::stoi(date.substr(0, 4));
    const auto month = static_cast<unsigned>(std::stoi(date.substr(5, 2)));
    const auto day = static_cast<unsigned>(std::stoi(date.substr(8, 2)));
    // The deal is worked out from the date in the answer and not from the test's clock, so a
    // midnight between request and check does no harm.
    EXPECT_EQ(daily.body["deal"], rules::dailyDeal(rules::daysFromCivil(year, month, day)).text());
    const auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()).time_since_epoch().count();
    // Midnight may pass between the answer and the clock reading, so a difference of one day is
    // accepted. Both sides must count days from 1970-01-01.
    EXPECT_LE(std::abs(rules::daysFromCivil(year, month, day) - now), 1) << date;
}

TEST(ScoreServiceLimits, TooManyRequestsFromOneAddressAreTurnedAway) {
    const std::string folder = gf::test::freshFolder("rate");
    // The fixture turns the limit off, so this test starts its own service with a low one.
    ServiceProcess service(gf::test::testStore(folder), folder + "/service.log", {"--rate", "30"});
    ASSERT_TRUE(service.started()) << service.startError();
    auto client = service.client();
    int answered = 0, turnedAway = 0;
    for (int i = 0; i < 40; ++i) {
        const Answer answer = gf::test::get(*client, "/api/v1/daily");
        if (answer.status == 200) ++answered;
        if (answer.status == 429) {
            ++turnedAway;
            expectRefused(answer, 429, "too many requests", "request " + std::to_string(i));
        }
    }
    // Thirty a minute with a burst of ten: of forty at once, the burst gets through (less the
    // start-up's health check, and perhaps a token more that came in the meantime).
    EXPECT_GE(answered, 8);
    // Thirty a minute is one token every two seconds. The upper bound of 12 leaves room for two of
    // them, or about four seconds for the whole loop.
    EXPECT_LE(answered, 12);
    // An answer with any other status, or none at all, is counted in neither sum and shows up
    // here.
    EXPECT_EQ(answered + turnedAway, 40);
}

TEST(ScoreServiceLimits, OneLogLinePerRequestAndNoLineFromTheRequest) {
    const std::string folder = gf::test::freshFolder("log");
    ServiceProcess service(gf::test::testStore(folder), folder + "/service.log");
    ASSERT_TRUE(service.started()) << service.startError();
    auto client = service.client();
    EXPECT_EQ(gf::test::get(*client, "/api/v1/daily").status, 200);
    // The %0a decodes to a line feed. If the decoded path were written to the log as it is, a line
    // starting with FORGED would appear, which the check below looks for.
    EXPECT_EQ(gf::test::get(*client, "/api/v1/x%0aFORGED%20LINE").status, 404);
    // stop() waits for the exit, so the log is complete when it is read. It also lets the last
    // check find the line about stopping.
    EXPECT_EQ(service.stop(SIGTERM), 0);
    const std::string log = logOf(folder);
    EXPECT_NE(log.find(" GET /api/v1/daily 200 "), std::string::npos) << log;
    EXPECT_EQ(log.find("\nFORGED"), std::string::npos) << log;
    EXPECT_NE(log.find("glimmerfold-scores: stopped"), std::string::npos) << log;
}

// Clients post without pause while the service is stopped (SIGTERM) or killed (SIGKILL); once it
// runs again on the same store, every score it had acknowledged is on its board.
TEST(ScoreServiceDurability, NoAcknowledgedScoreIsLostWhenTheServiceStopsOrIsKilled) {
    // The whole run is done twice, each time with its own folder, service and clients.
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(std::string(signal == SIGTERM ? "SIGTERM" : "SIGKILL"));
        const std::string folder = gf::test::freshFolder(signal == SIGTERM ? "sigterm" : "sigkill");
        // The store is kept in a variable because the second service must open the very same one.
        const std::string store = gf::test::testStore(folder);
        auto service = std::make_unique<ServiceProcess>(store, folder + "/service.log", std::vector<std::string>{"--rate", "0"});
        ASSERT_TRUE(service->started()) << service->startError();
        // Each client has its own deal and sends at most 90 games, so a board fits into the 100
        // rows that one query can return. With more than 100, an acknowledged score could look
        // lost merely because it was not listed.
        constexpr int kClients = 6, kMostEach = 90;
        std::vector<TestGame> games;
        // The offsets are 100 to 105 in the first pass and 150 to 155 in the second, which keeps
        // the boards apart when both passes use one database.
        for (int c = 0; c < kClients; ++c) games.push_back(gf::test::finishedGame(gf::test::freshDeal(100 + c + (signal == SIGKILL ? 50 : 0)), 30));
        std::mutex mutex;
        std::vector<std::set<std::string>> acknowledged(kClients);
        std::atomic<int> total{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            // The number c is copied because the loop goes on changing it. The rest is taken by
            // reference, so the threads must be joined before those variables go.
            clients.emplace_back([&, c] {
                auto client = service->client();
                for (int i = 0; i < kMostEach; ++i) {
                    const std::string name = "c" + std::to_string(c) + "-" + std::to_string(i);
                    const Answer answer = gf::test::post(*client, "/api/v1/scores", gf::test::submission(games[c], name, gf::test::freshId()));
                    if (answer.status != 200) {
                        // No answer came, so the score may or may not have been stored. It is not
                        // recorded, and the test claims nothing about it.
                        if (answer.status == -1) return;  // the service is gone
                        continue;
                    }
                    std::lock_guard lock(mutex);
                    // The name is noted only after a 200 has been read, which is what makes it an
                    // acknowledged score.
                    acknowledged[c].insert(name);
                    ++total;
                }
            });
        }
        // 60 of at most 6 * 90 = 540 scores are waited for, so the signal is meant to arrive while
        // the clients are still posting.
        const bool busy = gf::test::waitFor([&] { return total >= 60; });
        const int status = service->stop(signal);
        // The join comes before the ASSERT: returning from the test with threads still joinable
        // would end the whole program through std::terminate. It also makes the sets ready to read
        // without the lock.
        for (std::thread& t : clients) t.join();
        ASSERT_TRUE(busy) << "the service acknowledged " << total;
        if (signal == SIGTERM) {
            // Only SIGTERM has to end in an orderly exit with 0. After SIGKILL, stop() gives 128 +
            // 9 = 137, which is not checked.
            EXPECT_EQ(status, 0);
        }

        // This is a new process on the old store and most likely on another port, so a new client
        // is needed as well.
        ServiceProcess again(store, folder + "/service.log", {"--rate", "0"});
        ASSERT_TRUE(again.started()) << again.startError();
        auto client = again.client();
        for (int c = 0; c < kClients; ++c) {
            const Answer top = gf::test::get(*client, "/api/v1/scores?mode=classic&deal=" + games[c].deal + "&limit=100");
            std::set<std::string> stored;
            for (const json& entry : top.body["scores"]) stored.insert(entry["name"].get<std::string>());
            // The check goes one way only: each acknowledged name must be stored, while a stored
            // name without an acknowledgement is fine, since the answer may have been cut off.
            for (const std::string& name : acknowledged[c]) EXPECT_TRUE(stored.count(name)) << name << " was acknowledged and lost";
        }
    }
}

}  // namespace

namespace {

// The game's page is often served from another origin than the service: a browser may ask first
// (a preflight) and then read the answer.
TEST(ScoreServiceLimits, APageOfAnyOriginMayReadTheBoardsAndSendGames) {
    const std::string folder = gf::test::freshFolder("cors");
    ServiceProcess service(gf::test::testStore(folder), folder + "/service.log");
    ASSERT_TRUE(service.started()) << service.startError();
    auto client = service.client();
    // These are the headers a browser adds when it asks whether a page may post JSON to another
    // origin.
    const httplib::Headers origin = {{"Origin", "https://example.org"}, {"Access-Control-Request-Method", "POST"},
                                     {"Access-Control-Request-Headers", "content-type"}};
    const auto preflight = client->Options("/api/v1/scores", origin);
    // The result is empty when no answer came, so it is checked before it is dereferenced.
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Content-Type"), std::string::npos);
    // Passing the preflight is not enough: the browser lets a page read an answer only if that
    // answer carries the allowing header too.
    const auto daily = client->Get("/api/v1/daily", origin);
    ASSERT_TRUE(daily);
    EXPECT_EQ(daily->get_header_value("Access-Control-Allow-Origin"), "*");
    // No cookies and no credentials are ever allowed.
    EXPECT_EQ(daily->get_header_value("Access-Control-Allow-Credentials"), "");
}

}  // namespace
