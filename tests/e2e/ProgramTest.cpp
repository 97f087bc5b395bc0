// The program's command line: help, version, headless frames, and clear errors for bad input.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/e2e/Spawn.h"
#include "tests/support/Process.h"

using gf::test::programPath;
using gf::test::runProcess;

namespace {
// A control character other than the newline ending a line reached the terminal.
bool holdsControlCharacters(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f; });
}
}  // namespace

namespace {

TEST(Program, HelpListsEveryFlag) {
    auto r = runProcess(programPath(), {"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* flag : {"--help", "--version", "--size", "--headless", "--frames", "--screenshot", "--script",
                             "--record", "--seed", "--deal", "--date", "--store", "--res", "--bot", "--mode", "--strategy",
                             "--monkey", "--solve", "--rules", "--method", "--seconds", "--threads", "--nodes", "--json"})
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

TEST(Program, VersionAndHeadlessFramesExitCleanly) {
    auto v = runProcess(programPath(), {"--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_EQ(v.out.rfind("glimmerfold ", 0), 0u) << v.out;
    auto h = runProcess(programPath(), {"--headless", "--frames", "30", "--seed", "3"});
    EXPECT_EQ(h.exitCode, 0) << h.err;
}

TEST(Program, BadFlagsAndValuesSayWhatIsWrongAndExit2) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},          {"--frames"},        {"--frames", "ten"}, {"--frames", "-4"},
        {"--size", "12"},     {"--size", "0x500"}, {"--seed", "x1"},    {"--date", "2026-13-01"},
        {"--mode", "arcade"}, {"--screenshot", "a.png"}, {"--deal", "0"},      {"--deal", "1000000000"},
        {"--deal", "2-123"},  {"--deal", "1-5-10x10-4"},
        {"--date", "2026-02-30"}, {"--date", "2026-04-31"}, {"--date", "2025-02-29"}, {"--date", "2026-01-+1"},
        {"--size", " 384x512"}, {"--size", "384x 512"}, {"--size", "+384x512"}, {"--frames", " 5"},
        {"--seconds", " 1"}, {"--threads", "1025"}, {"--seed", "\x1b[2J\x07"}, {"--\x1b]0;title\x07"},
    };
    for (const auto& args : bad) {
        auto r = runProcess(programPath(), args);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.rfind("glimmerfold: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("usage: glimmerfold"), std::string::npos);
        EXPECT_FALSE(holdsControlCharacters(r.err)) << r.err;
    }
    // What was refused is shown, its control characters written out.
    EXPECT_NE(runProcess(programPath(), {"--seed", "\x1b[2J"}).err.find("not '\\x1b[2J'"), std::string::npos);
    // A leap day is a date.
    EXPECT_EQ(runProcess(programPath(), {"--headless", "--frames", "1", "--date", "2024-02-29", "--store", "/dev/null/x"}).exitCode, 0);
}

// Paths that are not what the program wants, files that cannot be read or never end: one line
// saying so (no control characters), and a non-zero exit, without reading on for ever.
TEST(Program, BadPathsAndEndlessFilesGetOneLineAndAnExitStatus) {
    gf::test::Scratch s;
    namespace fs = std::filesystem;
    ASSERT_EQ(::mkfifo(s.file("fifo").c_str(), 0600), 0);
    fs::create_directories(s.file("folder"));
    fs::create_directories(s.file("no-content"));
    fs::create_directories(s.file("half-content/res/common"));
    const std::string store = s.file("settings.db");
    const std::string nulBytes(20000, '\0');
    const struct {
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        std::string says;
    } cases[] = {
        {{"--headless", "--frames", "1", "--store", s.file("fifo")}, "", 2, "is a FIFO"},
        {{"--headless", "--frames", "1", "--store", s.file("folder")}, "", 2, "is a folder"},
        {{"--headless", "--frames", "1", "--store", store, "--res", s.file("no-content")}, "", 2, "no game content: no res/ folder"},
        {{"--headless", "--frames", "1", "--store", store, "--res", s.file("half-content")}, "", 2, "holds no effect/ folder"},
        {{"--headless", "--store", store, "--script", s.file("folder")}, "", 2, "it is a folder"},
        {{"--headless", "--store", store, "--script", "/dev/zero"}, "", 2, "/dev/zero:1: a line longer than 4096"},
        {{"--headless", "--store", store, "--script", "-"}, nulBytes, 2, "-:1: a line longer than 4096"},
        {{"--headless", "--store", store, "--script", "/proc/self/mem"}, "", 2, "/proc/self/mem:1: cannot be read"},
        {{"--solve", "/dev/zero"}, "", 2, "/dev/zero:1: a line longer than 1024"},
        {{"--solve", "-"}, nulBytes, 2, "-:1: a line longer than 1024"},
        {{"--solve", s.file("folder")}, "", 2, "it is a folder"},
        {{"--solve", "/proc/self/mem"}, "", 2, "/proc/self/mem:1: cannot be read"},
    };
    for (const auto& c : cases) {
        auto r = runProcess(programPath(), c.args, c.input);
        const std::string what = c.args[c.args.size() - 2] + " " + c.args.back();
        EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << "\n" << r.err;
        EXPECT_FALSE(holdsControlCharacters(r.err)) << r.err;
    }
    // A deal id of a generator this build does not have says so.
    const auto r = runProcess(programPath(), {"--deal", "2-123"});
    EXPECT_NE(r.err.find("deal id version 2 is unknown to this build (it knows version 1)"), std::string::npos) << r.err;
}

}  // namespace
