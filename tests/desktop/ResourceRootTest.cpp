// Where the program finds its content, and the frame statistics it prints.
#include "desktop/ResourceRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/FrameStats.h"
#include "runner/Options.h"
#include "tests/desktop/TestFiles.h"

namespace gf::test {
namespace {

using desktop::findResourceRoot;

TEST(ResourceRoot, SearchOrderOptionThenBesideTheProgramThenShareThenInstalled) {
    TempDir t;
    namespace fs = std::filesystem;
    // build/ holds the program and res/; prefix/ is an installed tree; bare/ has no content.
    for (const char* d : {"build/res/common", "prefix/bin", "prefix/share/glimmerfold/res", "system/glimmerfold/res",
                          "usr/games", "usr/share/games/glimmerfold/res",
                          "mine/res", "bare"})
        fs::create_directories(t.file(d));
    struct Case {
        const char* what;
        std::string option, exe, installed, root;
        bool found;
    } cases[] = {
        {"--res wins", t.file("mine"), t.file("build"), t.file("system/glimmerfold"), t.file("mine"), true},
        {"--res with a slash", t.file("mine") + "/", t.file("build"), "", t.file("mine"), true},
        {"--res without res/ is still used", t.file("bare"), t.file("build"), "", t.file("bare"), false},
        {"the build tree", "", t.file("build"), t.file("system/glimmerfold"), t.file("build"), true},
        {"an installed tree", "", t.file("prefix/bin"), t.file("system/glimmerfold"),
         t.file("prefix/bin") + "/../share/glimmerfold", true},
        {"the Debian package's places", "", t.file("usr/games"), t.file("nowhere"),
         t.file("usr/games") + "/../share/games/glimmerfold", true},
        {"the installed share folder", "", t.file("bare"), t.file("system/glimmerfold"), t.file("system/glimmerfold"), true},
        {"nothing anywhere", "", t.file("bare"), t.file("nowhere"), t.file("bare"), false},
        {"no program folder", "", "", t.file("nowhere"), ".", false},
    };
    for (const auto& c : cases) {
        auto r = findResourceRoot(c.option, c.exe, {c.installed});
        EXPECT_EQ(r.error, "") << c.what;
        EXPECT_EQ(r.root, c.root) << c.what;
        EXPECT_EQ(r.found, c.found) << c.what;
    }
    auto bad = findResourceRoot(t.file("missing"), t.file("build"), {});
    EXPECT_NE(bad.error.find("is not a folder"), std::string::npos);
    auto none = findResourceRoot("", t.file("bare"), {t.file("nowhere")});
    EXPECT_EQ(none.looked.size(), 4u);  // all four places are named in the warning
    // Without the program's folder (no /proc in a chroot), the installed folders in order.
    fs::create_directories(t.file("package/glimmerfold/res"));
    auto package = findResourceRoot("", "", {t.file("nowhere"), t.file("package/glimmerfold")});
    EXPECT_TRUE(package.found);
    EXPECT_EQ(package.root, t.file("package/glimmerfold"));
}

TEST(FrameStats, QuantilesByNearestRank) {
    std::vector<double> v;
    for (int i = 100; i >= 1; --i) v.push_back(i);
    EXPECT_EQ(desktop::FrameStats::quantile(v, 0.5), 50);
    EXPECT_EQ(desktop::FrameStats::quantile(v, 0.99), 99);
    EXPECT_EQ(desktop::FrameStats::quantile(v, 1.0), 100);
    EXPECT_EQ(desktop::FrameStats::quantile({7}, 0.99), 7);
    EXPECT_EQ(desktop::FrameStats::quantile({}, 0.5), 0);
    desktop::FrameStats s;
    s.add(1, -1, false);  // the first frame has no interval
    s.add(3, 16, true);
    EXPECT_EQ(s.frames(), 2u);
    EXPECT_EQ(s.framesDrawn(), 1u);
    EXPECT_NE(s.report(1).find("2 frames in 1.0 s, 1 drawn"), std::string::npos) << s.report(1);
}

TEST(FrameStats, FlagIsParsed) {
    const char* argv[] = {"glimmerfold", "--frame-stats"};
    auto r = desktop::parseOptions(2, argv);
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.options.frameStats);
    EXPECT_NE(desktop::usageText().find("--frame-stats"), std::string::npos);
}

}  // namespace
}  // namespace gf::test
