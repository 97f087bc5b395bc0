// The program's command line: help, version, headless frames, and clear errors for bad input.
#include <gtest/gtest.h>

#include "tests/support/Process.h"

using gf::test::programPath;
using gf::test::runProcess;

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
    };
    for (const auto& args : bad) {
        auto r = runProcess(programPath(), args);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.rfind("glimmerfold: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("usage: glimmerfold"), std::string::npos);
    }
    // A deal id of a generator this build does not have says so.
    const auto r = runProcess(programPath(), {"--deal", "2-123"});
    EXPECT_NE(r.err.find("deal id version 2 is unknown to this build (it knows version 1)"), std::string::npos) << r.err;
}

}  // namespace
