// A session played with the mouse in a real window on a private X display, recorded with
// --record, then replayed headless: twice the same state lines, and the state the window ended in.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/e2e/Spawn.h"
#include "tests/e2e/XDisplay.h"
#include "tests/support/Process.h"

namespace gf::test {
namespace {

using json = nlohmann::json;

class RecordReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed: recording needs a private X display";
        char pattern[] = "/tmp/gf-record-XXXXXX";
        dir = mkdtemp(pattern);
        display = std::make_unique<XDisplay>();
        ASSERT_NE(display->name(), "") << display->error();
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string file(const std::string& n) const { return dir + "/" + n; }
    bool xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return runForOutput(argv, {{"DISPLAY", display->name()}}).has_value();
    }
    // Where `press NAME` would tap after `script`, in the window's pixels (384 × 512: the 1136
    // design units of height fill the 512 pixels, y counted from the top).
    std::pair<int, int> pixelOf(const std::string& script, const std::string& name) {
        ProcessResult r = runProcess(programPath(), {"--headless", "--seed", "5", "--date", "2026-12-23", "--store",
                                                     file("probe.db"), "--script", "-"},
                                     script + "where " + name + "\n");
        std::filesystem::remove(file("probe.db"));
        json w = json::parse(r.out.substr(0, r.out.find('\n')));
        const double k = 512.0 / 1136.0;
        return {static_cast<int>(w["x"].get<double>() * k), static_cast<int>(512 - w["y"].get<double>() * k)};
    }

    std::string dir;
    std::unique_ptr<XDisplay> display;
};

TEST_F(RecordReplayTest, AReplayReachesTheStateTheWindowEndedIn) {
    const auto bonusCell = pixelOf("wait 5\n", "btnitem");
    const auto casual = pixelOf("wait 5\npress btnitem\nwait 6\n", "btncasual");

    std::map<std::string, std::string> env = {{"DISPLAY", display->name()}, {"SDL_AUDIODRIVER", "dummy"},
                                              // No browser can start from this session.
                                              {"PATH", "/nonexistent"}};
    const char* asan = std::getenv("ASAN_OPTIONS");  // SDL's X libraries keep allocations of their own
    env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
    const std::string recording = file("session.script");
    Spawned gf = Spawned::start({programPath(), "--record", recording, "--seed", "5", "--date", "2026-12-23", "--size",
                                 "384x512", "--store", file("player.db")},
                                env, file("out"), file("err"));
    ASSERT_TRUE(gf.started());
    auto found = runForOutput({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^glimmerFold$"},
                              {{"DISPLAY", display->name()}}, 30);
    ASSERT_TRUE(found && !found->empty()) << readWhole(file("err"));
    std::string window = found->substr(0, found->find('\n'));
    // The touches the recording holds so far (a tap, or the down of a drag).
    auto touchesRecorded = [&] {
        std::istringstream lines(readWhole(recording));
        int n = 0;
        for (std::string l; std::getline(lines, l);) n += l.rfind("tap ", 0) == 0 || l.rfind("down ", 0) == 0;
        return n;
    };
    // A click, waited for until the recording holds it (the program writes each touch as its
    // frame ends).
    auto click = [&](std::pair<int, int> p) {
        const int before = touchesRecorded();
        ASSERT_TRUE(xdotool({"mousemove", "--window", window, std::to_string(p.first), std::to_string(p.second), "click", "1"}));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (touchesRecorded() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(touchesRecorded(), before + 1) << "the click at " << p.first << ", " << p.second << " was not recorded";
    };
    auto pause = [](double s) { std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(s * 1000))); };
    // The loading screen, the daily bonus (one cell), the level mode, a few taps on its board
    // and a drag: whatever they hit, the recording must say when and where.
    pause(5);
    click(bonusCell);
    pause(6);
    click(casual);
    pause(3);
    for (auto p : {std::pair{150, 330}, std::pair{200, 380}, std::pair{120, 420}}) {
        click(p);
        pause(0.7);
    }
    ASSERT_TRUE(xdotool({"mousemove", "--window", window, "100", "300", "mousedown", "1", "mousemove", "--window",
                         window, "140", "310", "sleep", "0.2", "mouseup", "1"}));
    // The drag is recorded to its end before the window closes.
    auto dragEnded = [&] {
        const std::string script = readWhole(recording);
        const auto down = script.rfind("\ndown ");
        return down != std::string::npos && script.find("\nup ", down) != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!dragEnded() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(dragEnded()) << readWhole(recording);
    gf.signal(SIGTERM);  // as closing the window does
    ASSERT_EQ(gf.wait(30), 0) << readWhole(file("err"));

    std::string script = readWhole(recording);
    EXPECT_NE(script.find("# replay: glimmerfold --headless --seed 5 --date 2026-12-23 --size 384x512"), std::string::npos)
        << script;
    auto finalAt = script.find("# final state: ");
    ASSERT_NE(finalAt, std::string::npos) << script;
    json final = json::parse(script.substr(finalAt + 15, script.find('\n', finalAt) - finalAt - 15));
    int touches = 0;
    std::istringstream lines(script);
    for (std::string l; std::getline(lines, l);) touches += l.rfind("tap ", 0) == 0 || l.rfind("down ", 0) == 0;
    EXPECT_EQ(touches, 6) << script;

    std::vector<std::string> replays;
    for (int i = 0; i < 2; ++i) {
        std::string store = file("replay" + std::to_string(i) + ".db");
        std::filesystem::copy_file(recording + ".store.db", store);
        ProcessResult r = runProcess(programPath(), {"--headless", "--seed", "5", "--date", "2026-12-23", "--size",
                                                     "384x512", "--store", store, "--script", "-"},
                                     script + "state\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        replays.push_back(r.out);
    }
    EXPECT_EQ(replays[0], replays[1]);
    ASSERT_FALSE(replays[0].empty());
    EXPECT_EQ(json::parse(replays[0]), final);
}

}  // namespace
}  // namespace gf::test
