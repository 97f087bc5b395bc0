// The program's command line: help, version, headless frames, and clear errors for bad input.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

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

// A screenshot is written whole beside its file and then takes its name: a write that fails
// leaves what was there as it was, and only a regular file is ever replaced.
TEST(Program, AScreenshotReplacesOnlyARegularFileAndOnlyWhenItIsWrittenWhole) {
    gf::test::Scratch s;
    namespace fs = std::filesystem;
    // The program, or another that starts it (`prefix`), writing a screenshot of its second frame.
    auto shoot = [](const std::string& file, std::vector<std::string> prefix = {}) {
        if (prefix.empty()) prefix.push_back(programPath());
        std::vector<std::string> args(prefix.begin() + 1, prefix.end());
        for (const char* a : {"--headless", "--frames", "2", "--store", "/dev/null/none", "--screenshot"}) args.push_back(a);
        args.push_back(file);
        return runProcess(prefix[0], args);
    };
    auto bytes = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string old = "an older picture\n";
    const std::string shot = s.file("shot.png");
    std::ofstream(shot) << old;

    // The disk fills up (a file-size limit) while the picture is written: the old one stays.
    auto full = shoot(shot, {"/usr/bin/prlimit", "--fsize=2000", programPath()});
    EXPECT_NE(full.exitCode, 0);
    EXPECT_EQ(bytes(shot), old);
    // Written whole, the picture takes the file's name, and nothing else is left beside it.
    // (the run killed at its limit left its unfinished file; a failed write that is not killed
    // removes it itself)
    for (const auto& entry : fs::directory_iterator(s.file("")))
        if (entry.path().filename() != "shot.png") fs::remove(entry.path());
    auto good = shoot(shot);
    ASSERT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(bytes(shot).rfind("\x89PNG", 0), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(s.file("")), fs::directory_iterator()), 1);

    // Not a regular file: refused, and still there.
    ASSERT_EQ(::mkfifo(s.file("fifo").c_str(), 0600), 0);
    const struct {
        std::string file;
        std::string says;
    } refused[] = {
        {s.file("fifo"), "not a regular file"},
        {"/dev/null", "not a regular file"},
        {s.file("no/such/folder/shot.png"), "No such file or directory"},
    };
    for (const auto& c : refused) {
        auto r = shoot(c.file);
        EXPECT_EQ(r.exitCode, 1) << c.file;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_fifo(s.file("fifo")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
