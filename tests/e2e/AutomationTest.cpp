// The real program driven by scripts: commands read as they arrive, errors with their line,
// the daily bonus over several days, a game left and resumed across two runs.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "rules/Deal.h"
#include "tests/e2e/Spawn.h"
#include "tests/support/Process.h"

extern char** environ;

namespace gf::test {
namespace {

using json = nlohmann::json;


struct Played {
    int exitCode = -1;
    std::vector<json> states;  // every state line, in order
    std::string err;
};

// Runs the headless program on `script` (given on standard input) with `flags`.
Played play(const std::vector<std::string>& flags, const std::string& script) {
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.insert(args.end(), {"--script", "-"});
    ProcessResult p = runProcess(programPath(), args, script);
    Played r;
    r.exitCode = p.exitCode;
    r.err = p.err;
    std::istringstream out(p.out);
    std::string line;
    while (std::getline(out, line))
        if (!line.empty() && line[0] == '{') r.states.push_back(json::parse(line));
    return r;
}

// The program reading its script from a pipe that the test writes to one command at a time.
class Conversation {
public:
    explicit Conversation(const std::vector<std::string>& flags) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&fa, fd);
        std::vector<std::string> store = {programPath(), "--headless"};
        store.insert(store.end(), flags.begin(), flags.end());
        store.insert(store.end(), {"--script", "-"});
        std::vector<char*> argv;
        for (auto& a : store) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    ~Conversation() {
        closeInput();
        if (fromChild_ >= 0) close(fromChild_);
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    void say(const std::string& text) {
        ssize_t n = write(toChild_, text.data(), text.size());
        (void)n;
    }
    // The next line the program prints; "" when none comes within 30 s (the script would hang
    // if its state lines were held back in a buffer).
    std::string hear() {
        for (;;) {
            auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            pollfd p{fromChild_, POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0) return "";
            char buf[4096];
            ssize_t got = read(fromChild_, buf, sizeof buf);
            if (got <= 0) return "";
            buffer_.append(buf, static_cast<std::size_t>(got));
        }
    }
    void closeInput() {
        if (toChild_ >= 0) close(toChild_);
        toChild_ = -1;
    }
    int exitCode() {
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    bool waited_ = false;
    std::string buffer_;
};

using Board = std::vector<std::vector<int>>;  // rows from the bottom, -1 empty

// The cells of the largest group of two or more of one colour (none: empty).
std::vector<std::pair<int, int>> largestGroup(const Board& b) {
    const int rows = static_cast<int>(b.size()), cols = static_cast<int>(b[0].size());
    std::vector<std::vector<bool>> seen(rows, std::vector<bool>(cols, false));
    std::vector<std::pair<int, int>> best;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (seen[r][c] || b[r][c] < 0) continue;
            std::vector<std::pair<int, int>> g{{r, c}};
            seen[r][c] = true;
            for (std::size_t i = 0; i < g.size(); ++i)
                for (auto [dr, dc] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    int y = g[i].first + dr, x = g[i].second + dc;
                    if (y < 0 || y >= rows || x < 0 || x >= cols || seen[y][x] || b[y][x] != b[r][c]) continue;
                    seen[y][x] = true;
                    g.push_back({y, x});
                }
            if (g.size() >= 2 && g.size() > best.size()) best = g;
        }
    return best;
}

// The board once a group has burst: the tiles above fall, empty columns close up to the left.
Board afterBurst(Board b, const std::vector<std::pair<int, int>>& group) {
    for (auto [r, c] : group) b[r][c] = -1;
    Board out(b.size(), std::vector<int>(b[0].size(), -1));
    std::size_t to = 0;
    for (std::size_t c = 0; c < b[0].size(); ++c) {
        std::size_t r2 = 0;
        for (std::size_t r = 0; r < b.size(); ++r)
            if (b[r][c] >= 0) out[r2++][to] = b[r][c];
        if (r2 > 0) ++to;
    }
    return out;
}

TEST(Automation, StandardInputIsReadAsItArrivesAndEveryStateLineComesAtOnce) {
    Scratch s;
    Conversation c({"--seed", "4", "--store", s.file("store.db")});
    ASSERT_TRUE(c.started());
    c.say("frames 10\nstate\n");
    std::string first = c.hear();
    ASSERT_FALSE(first.empty()) << "no answer to the first command";
    EXPECT_EQ(json::parse(first)["frame"], 10);
    // The second command is only written once the first answer has been read.
    c.say("wait 0.5\nstate\n");
    std::string second = c.hear();
    ASSERT_FALSE(second.empty()) << "no answer to the second command";
    EXPECT_EQ(json::parse(second)["frame"], 40);
    c.closeInput();
    EXPECT_EQ(c.exitCode(), 0);
}

TEST(Automation, ACommandThatCannotBeCarriedOutStopsTheScriptWithItsLine) {
    Scratch s;
    struct Case {
        std::string script, error;
    } cases[] = {
        {"frames 2\n\n# a comment\nfly away\nstate\n", "-:4: unknown command 'fly'"},
        {"wait 5\ncell 0 0\nstate\n", "-:2: no board in the running scene"},
        {"wait 5\npress nosuchbutton\nstate\n", "-:2: no visible widget named 'nosuchbutton'"},
        // what the line held is written out, control characters and all, never sent as they are
        {"\x1b[2Jfly\nstate\n", "-:1: unknown command '\\x1b[2Jfly'"},
        {"press \x1b]0;title\x07\nstate\n", "-:1: no visible widget named '\\x1b]0;title\\x07'"},
    };
    for (const auto& c : cases) {
        Played r = play({"--seed", "1", "--store", s.file("store.db")}, c.script);
        EXPECT_EQ(r.exitCode, 3) << c.script;
        EXPECT_NE(r.err.find(c.error + "\n"), std::string::npos) << r.err;
        EXPECT_TRUE(r.states.empty()) << "the script went on after its bad line";
    }
    // A script file is named by its path.
    std::ofstream(s.file("bad.script")) << "frames 1\nframes many\n";
    ProcessResult p = runProcess(programPath(), {"--headless", "--store", s.file("store.db"), "--script", s.file("bad.script")});
    EXPECT_EQ(p.exitCode, 3);
    EXPECT_NE(p.err.find(s.file("bad.script") + ":2: frames wants a whole number from 0, not 'many'"), std::string::npos)
        << p.err;
}

TEST(Automation, TheDailyBonusOpensOnTheFirstRunNotAgainThatDayAndAgainTheNextDay) {
    Scratch s;
    const std::string store = s.file("store.db");
    // Loading takes about three seconds; the dialog opens half a second after the menu.
    const std::string open = "wait 5\nstate\npress btnitem\nwait 6\nstate\n";
    Played first = play({"--seed", "11", "--date", "2026-12-23", "--store", store}, open);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(first.states.size(), 2u);
    EXPECT_EQ(first.states[0]["scene"], "menu");
    EXPECT_EQ(first.states[0]["dialogs"], json::array({"GameDailyBonusLayer"}));
    EXPECT_EQ(first.states[1]["dialogs"], json::array());
    const int before = first.states[0]["profile"]["jinBi"], after = first.states[1]["profile"]["jinBi"];
    const std::set<int> amounts = {40, 60, 80, 100, 120, 140, 160, 180, 200};
    EXPECT_EQ(amounts.count(after - before), 1u) << before << " then " << after;
    json effects = first.states[1]["effects"];
    EXPECT_NE(std::find(effects.begin(), effects.end(), "shitouza.mp3"), effects.end()) << effects;

    Played sameDay = play({"--seed", "12", "--date", "2026-12-23", "--store", store}, "wait 6\nstate\n");
    ASSERT_EQ(sameDay.exitCode, 0) << sameDay.err;
    EXPECT_EQ(sameDay.states.at(0)["scene"], "menu");
    EXPECT_EQ(sameDay.states.at(0)["dialogs"], json::array());
    EXPECT_EQ(sameDay.states.at(0)["profile"]["jinBi"], after);

    Played nextDay = play({"--seed", "13", "--date", "2026-12-24", "--store", store}, "wait 6\nstate\n");
    ASSERT_EQ(nextDay.exitCode, 0) << nextDay.err;
    EXPECT_EQ(nextDay.states.at(0)["dialogs"], json::array({"GameDailyBonusLayer"}));
}

TEST(Automation, AClassicGameFromTheMenuBurstsTheTappedGroupWithItsPointsAndSounds) {
    Scratch s;
    Conversation game({"--seed", "11", "--date", "2026-01-01", "--store", s.file("store.db")});
    ASSERT_TRUE(game.started());
    game.say("wait 6\npress btnitem\nwait 5\npress btnclassic\nwait 2.5\nstate\n");
    json dealt = json::parse(game.hear());
    ASSERT_EQ(dealt["scene"], "classic");
    ASSERT_EQ(dealt["mode"]["rows"], 14);
    ASSERT_EQ(dealt["mode"]["cols"], 12);
    EXPECT_EQ(dealt["music"]["file"], "plinkett_bg.mp3");
    EXPECT_EQ(dealt["music"]["loop"], true);
    Board board = dealt["mode"]["board"].get<Board>();
    int score = 0;
    // Three taps, each on the largest group left, the board settled between them.
    for (int tap = 0; tap < 3; ++tap) {
        auto group = largestGroup(board);
        ASSERT_FALSE(group.empty());
        const int n = static_cast<int>(group.size());
        game.say("cell " + std::to_string(group[0].first) + " " + std::to_string(group[0].second) + "\nwait 3\nstate\n");
        json after = json::parse(game.hear());
        board = afterBurst(board, group);
        score += 5 * n * n;
        ASSERT_EQ(after["scene"], "classic");
        EXPECT_EQ(after["mode"]["board"].get<Board>(), board) << "tap " << tap;
        EXPECT_EQ(after["mode"]["displayScore"], score) << "tap " << tap;
        EXPECT_EQ(after["mode"]["undoDepth"], tap + 1);
        EXPECT_EQ(after["mode"]["gameState"], 0);
        // The tap's sound, then one rising pop per tile (the sixteenth starts again), landings.
        std::vector<std::string> pops, expected;
        for (const auto& e : after["effects"])
            if (e.get<std::string>().rfind("plinkett_pang", 0) == 0) pops.push_back(e);
        for (int k = 0; k < n; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "plinkett_pang%02d.mp3", k % 15 + 1);
            expected.push_back(name);
        }
        EXPECT_EQ(pops, expected) << after["effects"];
        EXPECT_EQ(after["effects"][0], "plinkett2_dianjidandan.mp3") << after["effects"];
    }
    game.closeInput();
    EXPECT_EQ(game.exitCode(), 0);
}

TEST(Automation, ALevelGameLeftAtTheEndOfOneRunIsContinuedInTheNext) {
    Scratch s;
    const std::vector<std::string> flags = {"--seed", "21", "--date", "2026-01-05", "--store", s.file("store.db")};
    // The first run takes the daily bonus, opens the level mode, bursts a pair it sees on the
    // board and ends with the game in play: the program goes to the background as it quits.
    Conversation first(flags);
    ASSERT_TRUE(first.started());
    // The level mode opens its help at its first start; it is closed first.
    first.say("wait 5\npress btnitem\nwait 6\npress btncasual\nwait 4\npress btnclose\nwait 0.5\nstate\n");
    json dealt = json::parse(first.hear());
    ASSERT_EQ(dealt["scene"], "casual");
    const json& mode = dealt["mode"];
    ASSERT_EQ(mode["gameState"], 0);
    int row = -1, col = -1;
    for (int r = 0; r < mode["rows"] && row < 0; ++r)
        for (int c = 0; c + 1 < mode["cols"] && row < 0; ++c)
            if (mode["board"][r][c] == mode["board"][r][c + 1]) row = r, col = c;
    ASSERT_GE(row, 0) << "no pair in a row on the board";
    first.say("cell " + std::to_string(row) + " " + std::to_string(col) + "\nwait 4\nstate\n");
    json after = json::parse(first.hear());
    first.closeInput();
    ASSERT_EQ(first.exitCode(), 0);
    const json& left = after["mode"];
    EXPECT_NE(left["board"], mode["board"]);
    EXPECT_GT(left["displayScore"], 0);
    EXPECT_EQ(left["gameState"], 0);

    Played second = play(flags, "wait 5\nstate\npress btncasual\nwait 1\nstate\npress btnyes\nwait 3\nstate\n");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    ASSERT_EQ(second.states.size(), 3u);
    EXPECT_EQ(second.states[0]["saved"]["casual"], true);
    EXPECT_EQ(second.states[1]["dialogs"], json::array({"GameProgressTipsLayer"}));
    const json& resumed = second.states[2]["mode"];
    ASSERT_EQ(second.states[2]["scene"], "casual");
    EXPECT_EQ(resumed["board"], left["board"]);
    EXPECT_EQ(resumed["displayScore"], left["displayScore"]);
    EXPECT_EQ(resumed["level"], left["level"]);
}

TEST(Automation, HeadlessRunsOnlyNoteThePlatformCallsAndNeverStartABrowser) {
    Scratch s;
    // A stand-in xdg-open that leaves a mark when anything starts it.
    const std::string bin = s.file("bin");
    std::filesystem::create_directory(bin);
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\ntouch " << s.file("opened") << "\n";
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    ProcessResult r = runProcess(programPath(), {"--headless", "--seed", "2", "--date", "2026-03-01", "--store",
                                                 s.file("store.db"), "--script", "-"},
                                 "wait 5\npress btnitem\nwait 6\nstate\npress btnfbleader\npress btnleaderboard\nstate\n",
                                 {"PATH=" + bin});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    std::string line;
    std::getline(out, line);
    std::getline(out, line);
    json calls = json::parse(line)["platform"];
    std::vector<std::string> names;
    for (const auto& c : calls) names.push_back(c["name"]);
    EXPECT_NE(std::find(names.begin(), names.end(), "openURL"), names.end()) << calls;
    EXPECT_NE(std::find(names.begin(), names.end(), "showLeaderboards"), names.end()) << calls;
    EXPECT_FALSE(std::filesystem::exists(s.file("opened"))) << "a headless run started a browser";
}

class BotGame : public ::testing::TestWithParam<const char*> {};

TEST_P(BotGame, PlaysAWholeGameThroughTheScreensAndSumsItUp) {
    Scratch s;
    const std::string mode = GetParam();
    ProcessResult r =
        runProcess(programPath(), {"--headless", "--bot", "1", "--mode", mode, "--seed", "1", "--store", s.file("store.db")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("mode " + mode + ", strategy greedy\ngames 1\n"), std::string::npos) << r.out;
    long mean = -1, best = -1;
    double median = -1;
    auto at = r.out.find("score mean ");
    ASSERT_NE(at, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "score mean %ld, median %lf, best %ld", &mean, &median, &best), 3);
    EXPECT_GT(mean, 0);
    EXPECT_EQ(best, mean);
    EXPECT_EQ(r.out.find("levels reached (level: games) ") != std::string::npos, mode == "casual") << r.out;
    EXPECT_NE(r.out.find("frames per cpu second "), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Modes, BotGame, ::testing::Values("classic", "casual", "survive"));

// Over many level-mode games the rating prompt and the level dialogs come again and again, often
// where an earlier one was freed: each is answered as a new dialog (this seed's run stuck at game
// 50 under the prompt while the bot knew dialogs by their address).
TEST(Automation, TheBotPlaysManyLevelGamesAnsweringEveryDialogAnew) {
    Scratch s;
    ProcessResult r =
        runProcess(programPath(), {"--headless", "--bot", "60", "--mode", "casual", "--seed", "4", "--store", s.file("store.db")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\ngames 60\n"), std::string::npos) << r.out;
}

TEST(Automation, TheMonkeyRunsItsTimeWithoutABrokenRule) {
    Scratch s;
    ProcessResult m = runProcess(programPath(), {"--headless", "--monkey", "120", "--seed", "7", "--store", s.file("m.db")});
    ASSERT_EQ(m.exitCode, 0) << m.err;
    EXPECT_NE(m.out.find("monkey: ok\nseed 7, game seconds 120"), std::string::npos) << m.out;
    EXPECT_NE(m.out.find("screens"), std::string::npos) << m.out;
    EXPECT_NE(m.out.find(" menu"), std::string::npos) << m.out;
}

TEST(Automation, DealFlagDealsThatBoardOnAnyMachineAndSeed) {
    // The same number gives the same board whatever the seed; the state line names it.
    const std::string into = "wait 6\npress btnitem\nwait 5\npress btnclassic\nwait 2.5\nstate\n";
    std::vector<json> boards;
    for (const char* seed : {"1", "2"}) {
        Scratch s;
        Played r = play({"--seed", seed, "--date", "2026-01-01", "--deal", "31337", "--store", s.file("store.db")}, into);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(r.states.size(), 1u);
        const json& m = r.states[0]["mode"];
        EXPECT_EQ(m["deal"], 31337);
        json expected = json::array();
        const std::vector<std::int32_t> cells = rules::Deal::board(31337, 0, 14, 12);
        for (int row = 0; row < 14; ++row)
            expected.push_back(std::vector<std::int32_t>(cells.begin() + row * 12, cells.begin() + row * 12 + 12));
        EXPECT_EQ(m["board"], expected);
    }
}

}  // namespace
}  // namespace gf::test
