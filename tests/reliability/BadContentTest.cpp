// Bad content at run time: the program is pointed (--res) at a copy of the built content with
// files broken or missing. Each broken file gives one clear error naming it and what is wrong,
// and the game goes on: it reaches its menu (or the menu's fallback when the menu's own layout is
// the broken file) and, where a mode exists, that mode opens and plays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/reliability/GameDriver.h"
#include "tests/reliability/StoreFiles.h"

namespace gf::test {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

struct Edit {
    const char* file;      // under res/
    const char* contents;  // nullptr: the file is removed
};

struct ContentCase {
    const char* name;
    std::vector<Edit> edits;
    bool playClassic;  // also open the classic mode and burst a few groups
};

void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }

const std::vector<ContentCase>& contentCases() {
    static const std::vector<ContentCase> all = {
        {"BrokenMenuLayoutAndMissingSheet",
         {{"gameui/login.ExportJson", "{\"format\": 1, \"root\": {\"type\": \"panel\", \"children\": ["},
          {"gameui/gameui1.plist", nullptr}},
         false},
        {"BrokenAnimationFiles",
         {{"effect3/loading_1.ExportJson", "{\"format\": 1, \"armature\": 5}"},
          {"effect3/zuma_hong.ExportJson", ""},
          {"effect3/jl_shikuai_1.ExportJson", nullptr},
          {"gameui/gameui0.plist", "<?xml version=\"1.0\"?><plist><dict><key>frames</key><dict><key>a.png</key>"}},
         false},
        {"BrokenBoardContent",
         {{"gameui/playscene_classic.ExportJson", "[1, 2,"},
          {"gameui/percent.json", nullptr},
          {"effect/starBoomParticle5.plist", "<plist><dict><key>maxParticles</key><real>-1e99</real></dict></plist>"},
          {"effect/hongse_1.plist", "not a property list"},
          {"elements/gezi_shense.png", "\x89PNG but not really"}},
         true},
    };
    return all;
}

// The lines of the log that name the file.
std::vector<std::string> linesNaming(const std::string& log, const std::string& file) {
    std::vector<std::string> out;
    std::istringstream ss(log);
    std::string line;
    while (std::getline(ss, line))
        if (line.find(file) != std::string::npos) out.push_back(line);
    return out;
}

class BadContent : public ::testing::TestWithParam<ContentCase> {
protected:
    BadContent() : dir("badcontent") {}
    TempDir dir;
};

TEST_P(BadContent, EachBrokenFileSaysSoOnceAndTheGameGoesOn) {
    const ContentCase& c = GetParam();
    const char* built = std::getenv("GF_RES_DIR");
    std::string from = std::string(built ? built : GF_BINARY_DIR) + "/res";
    if (!fs::exists(from + "/gameui/login.ExportJson")) GTEST_SKIP() << "no built content in " << from;
    std::string root = dir / "content";
    fs::create_directories(root);
    copyTree(from, root + "/res");
    for (const Edit& e : c.edits) {
        std::string path = root + "/res/" + e.file;
        ASSERT_TRUE(fs::exists(path)) << e.file << " is not in the built content";
        if (e.contents) writeFile(path, e.contents);
        else fs::remove(path);
    }

    std::string err = dir / "run.err";
    GameDriver g({"--res", root, "--store", dir / "settings.db", "--date", "2025-03-14", "--seed", "3"}, err);
    json s = toMenu(g);
    ASSERT_FALSE(s.is_null()) << "the game never reached its menu\n" << g.stderrText();
    EXPECT_EQ(s["scene"], "menu");

    if (c.playClassic) {
        ASSERT_TRUE(closeBonus(g)) << g.stderrText();
        g.command("press btnclassic");
        s = g.waitUntil([](const json& st) { return onScene(st, "classic") && st["mode"]["gameState"] == 0; }, 10);
        if (s.is_null()) {
            ASSERT_FALSE(g.state().is_null()) << "the program stopped\n" << g.stderrText();
            FAIL() << "the classic mode did not come into play\n" << g.stderrText();
        }
        // Burst groups until a few have gone (the particles and the score labels are made then).
        for (int burst = 0; burst < 6; ++burst) {
            s = g.state();
            ASSERT_FALSE(s.is_null()) << g.stderrText();
            if (auto cell = groupCell(s)) g.command("cell " + std::to_string(cell->first) + " " + std::to_string(cell->second));
            g.command("wait 2");
        }
        s = g.state();
        ASSERT_FALSE(s.is_null()) << g.stderrText();
        EXPECT_EQ(s["scene"], "classic");
    }
    EXPECT_EQ(g.quit(), 0) << g.stderrText();

    std::string log = g.stderrText();
    for (const Edit& e : c.edits) {
        std::string name = fs::path(e.file).filename().string();
        auto lines = linesNaming(log, name);
        ASSERT_FALSE(lines.empty()) << name << " was never reported\n" << log;
        EXPECT_EQ(lines.size(), 1u) << name << " is reported more than once\n" << log;
        EXPECT_EQ(lines[0].rfind("E/", 0), 0u) << "an error line: " << lines[0];
        // Content files are reported as "FILE: what is wrong"; a picture names its path.
        if (name.find(".png") == std::string::npos)
            EXPECT_NE(lines[0].find(name + ": "), std::string::npos) << "it names the file, then what is wrong: " << lines[0];
        else
            EXPECT_NE(lines[0].find("is not a PNG or JPEG image"), std::string::npos) << lines[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadContent, ::testing::ValuesIn(contentCases()),
                         [](const ::testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gf::test
