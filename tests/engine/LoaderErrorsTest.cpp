// Every content loader turns a bad file into one clear error naming the file, and never crashes.
#include <gtest/gtest.h>

#include <functional>

#include "engine/anim/Armature.h"
#include "engine/assets/PropertyList.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/core/Object.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/LayoutReader.h"

namespace gf {
namespace {

using Loader = std::function<bool(const std::string& bytes, const std::string& file, std::string& error)>;

bool loadLayout(const std::string& bytes, const std::string& file, std::string& error) {
    bool ok = ui::LayoutReader::widgetFromJson(bytes, file, error) != nullptr;
    AutoreleasePool::drain();
    return ok;
}
bool loadArmature(const std::string& bytes, const std::string& file, std::string& error) {
    std::vector<ArmatureData> out;
    return ArmatureDataManager::parseArmatureFile(bytes, file, out, error);
}
bool loadParticles(const std::string& bytes, const std::string& file, std::string& error) {
    ParticleConfig c;
    return parseParticleConfig(bytes, file, c, error);
}
bool loadSheet(const std::string& bytes, const std::string& file, std::string& error) {
    SpriteSheet s;
    return parseSpriteSheet(bytes, file, s, error);
}

const char* kGoodParticles = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>format</key><integer>1</integer>
<key>texture</key><string>particle_spark.png</string>
<key>duration</key><real>0.2</real>
<key>emissionRate</key><real>200</real>
<key>maxParticles</key><integer>40</integer>
<key>life</key><real>0.6</real>
<key>startSize</key><real>20</real>
<key>endSize</key><real>4</real>
<key>startColor</key><array><integer>255</integer><integer>220</integer><integer>60</integer><integer>255</integer></array>
<key>endColor</key><array><integer>255</integer><integer>160</integer><integer>0</integer><integer>0</integer></array>
<key>blend</key><string>additive</string>
</dict></plist>)";

const char* kGoodSheet = R"(<plist version="1.0"><dict><key>frames</key><dict>
<key>a.png</key><dict><key>frame</key><string>{{0,0},{10,20}}</string><key>rotated</key><false/><key>sourceSize</key><string>{10,20}</string></dict>
</dict><key>metadata</key><dict><key>format</key><integer>1</integer><key>textureFileName</key><string>sheet.png</string><key>size</key><string>{64,64}</string></dict></dict></plist>)";

struct BadFile {
    const char* what;
    Loader loader;
    std::string bytes;
    const char* expected;  // a phrase the error must hold
};

void PrintTo(const BadFile& f, std::ostream* os) { *os << f.what; }

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    auto at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

class LoaderErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(LoaderErrors, GiveOneErrorNamingTheFile) {
    const BadFile& f = GetParam();
    std::string error;
    EXPECT_FALSE(f.loader(f.bytes, "bad.file", error));
    EXPECT_EQ(error.rfind("bad.file: ", 0), 0u) << error;
    EXPECT_NE(error.find(f.expected), std::string::npos) << "error was: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

const std::string kLayoutHead = R"({"format": 1, "root": )";

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderErrors,
    ::testing::Values(
        // layouts
        BadFile{"layout: broken JSON", loadLayout, R"({"format": 1, "root": {"type": "panel",})", "not valid JSON"},
        BadFile{"layout: empty file", loadLayout, "", "not valid JSON"},
        BadFile{"layout: no format", loadLayout, R"({"root": {"type": "panel"}})", "missing \"format\""},
        BadFile{"layout: future format", loadLayout, R"({"format": 2, "root": {"type": "panel"}})", "unsupported format 2"},
        BadFile{"layout: no root", loadLayout, R"({"format": 1})", "missing \"root\""},
        BadFile{"layout: missing type", loadLayout, kLayoutHead + R"({"name": "a"}})", "missing \"type\""},
        BadFile{"layout: wrong type of a field", loadLayout, kLayoutHead + R"({"type": "panel", "position": "up"}})",
                "\"position\" must be [x, y]"},
        BadFile{"layout: unknown widget type", loadLayout, kLayoutHead + R"({"type": "slider"}})", "unknown widget type"},
        BadFile{"layout: misspelt key", loadLayout, kLayoutHead + R"({"type": "panel", "postion": [0, 0]}})",
                "unknown key \"postion\""},
        BadFile{"layout: opacity out of range", loadLayout, kLayoutHead + R"({"type": "panel", "opacity": 300}})",
                "\"opacity\" must be 0 to 255"},
        BadFile{"layout: nested child error names the path", loadLayout,
                kLayoutHead + R"({"type": "panel", "children": [{"type": "image", "name": "pic"}]}})",
                "root/children[0] \"pic\""},
        BadFile{"layout: atlas without char size", loadLayout,
                kLayoutHead + R"({"type": "atlas", "atlas": "d.png", "startChar": "0"}})", "missing \"charWidth\""},
        BadFile{"layout: animation of a missing widget", loadLayout,
                kLayoutHead + R"({"type": "panel", "name": "p"}, "animations": [{"name": "a", "tracks": [{"widget": "q", "keys": [{"frame": 0, "opacity": 0}]}]}]})",
                "no widget named \"q\""},
        BadFile{"layout: falling key frames", loadLayout,
                kLayoutHead + R"({"type": "panel", "name": "p"}, "animations": [{"name": "a", "tracks": [{"widget": "p", "keys": [{"frame": 5, "opacity": 0}, {"frame": 5, "opacity": 9}]}]}]})",
                "key frames must rise"},
        BadFile{"layout: too deep", loadLayout, std::string(200, '[') + std::string(200, ']'), "nested more than"},
        // armatures
        BadFile{"armature: broken JSON", loadArmature, R"({"format": 1, "armatures": [)", "not valid JSON"},
        BadFile{"armature: missing movements", loadArmature,
                R"({"format": 1, "armatures": [{"name": "a", "bones": [{"name": "b"}]}]})", "missing \"movements\""},
        BadFile{"armature: frames of the wrong type", loadArmature,
                R"({"format": 1, "armatures": [{"name": "a", "bones": [{"name": "b"}], "movements": [{"name": "m", "frames": "ten", "bones": {}}]}]})",
                "\"frames\" must be a whole number"},
        BadFile{"armature: keys for an unknown bone", loadArmature,
                R"({"format": 1, "armatures": [{"name": "a", "bones": [{"name": "b"}], "movements": [{"name": "m", "frames": 10, "bones": {"c": [{"frame": 0}]}}]}]})",
                "not a bone of the armature"},
        BadFile{"armature: parent declared later", loadArmature,
                R"({"format": 1, "armatures": [{"name": "a", "bones": [{"name": "b", "parent": "c"}, {"name": "c"}], "movements": [{"name": "m", "frames": 1, "bones": {}}]}]})",
                "is not a bone declared before"},
        BadFile{"armature: key after the end", loadArmature,
                R"({"format": 1, "armatures": [{"name": "a", "bones": [{"name": "b"}], "movements": [{"name": "m", "frames": 10, "bones": {"b": [{"frame": 11}]}}]}]})",
                "after the movement's last frame"},
        BadFile{"armature: two movements of one name", loadArmature,
                R"({"format": 1, "armatures": [{"name": "a", "bones": [{"name": "b"}], "movements": [{"name": "m", "frames": 1, "bones": {}}, {"name": "m", "frames": 1, "bones": {}}]}]})",
                "a second movement"},
        // particles
        BadFile{"particles: truncated property list", loadParticles,
                std::string(kGoodParticles).substr(0, std::string(kGoodParticles).size() / 2), "not a well-formed property list"},
        BadFile{"particles: missing texture", loadParticles,
                replaced(kGoodParticles, "<key>texture</key><string>particle_spark.png</string>", ""), "missing \"texture\""},
        BadFile{"particles: wrong type", loadParticles,
                replaced(kGoodParticles, "<integer>40</integer>", "<string>forty</string>"), "\"maxParticles\" is not an integer"},
        BadFile{"particles: bad number", loadParticles, replaced(kGoodParticles, "<real>0.6</real>", "<real>0.6x</real>"),
                "is not a real number"},
        BadFile{"particles: unknown setting", loadParticles,
                replaced(kGoodParticles, "<key>blend</key>", "<key>colour</key><real>1</real><key>blend</key>"),
                "unknown setting \"colour\""},
        BadFile{"particles: short colour", loadParticles,
                replaced(kGoodParticles, "<integer>255</integer><integer>220</integer>", "<integer>220</integer>"),
                "\"startColor\" is not an array of four numbers"},
        BadFile{"particles: not a plist", loadParticles, "<html><body/></html>", "the top element is not <plist>"},
        // sprite sheets
        BadFile{"sheet: truncated property list", loadSheet, std::string(kGoodSheet).substr(0, 120),
                "not a well-formed property list"},
        BadFile{"sheet: frame outside the sheet", loadSheet, replaced(kGoodSheet, "{{0,0},{10,20}}", "{{60,0},{10,20}}"),
                "lies outside the 64x64 sheet"},
        BadFile{"sheet: no texture name", loadSheet,
                replaced(kGoodSheet, "<key>textureFileName</key><string>sheet.png</string>", ""),
                "no metadata \"textureFileName\""},
        BadFile{"sheet: malformed rectangle", loadSheet, replaced(kGoodSheet, "{{0,0},{10,20}}", "{0,0,10,20}"),
                "is not \"{{x,y},{w,h}}\""},
        BadFile{"sheet: key without a value", loadSheet,
                replaced(kGoodSheet, "<key>rotated</key><false/>", "<key>rotated</key>"), "has no value"},
        BadFile{"sheet: rotated frame", loadSheet, replaced(kGoodSheet, "<false/>", "<true/>"), "rotated frames are not supported"}),
    [](const ::testing::TestParamInfo<BadFile>& info) {
        std::string n;
        for (const char* c = info.param.what; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return n;
    });

TEST(LoaderErrors, GoodSamplesOfTheTablePass) {
    std::string error;
    EXPECT_TRUE(loadParticles(kGoodParticles, "good.plist", error)) << error;
    EXPECT_TRUE(loadSheet(kGoodSheet, "good.plist", error)) << error;
    EXPECT_TRUE(loadLayout(R"({"format": 1, "root": {"type": "panel"}})", "good.json", error)) << error;
}

// Random damage to a good file must give an error or a result, never a crash.
TEST(LoaderErrors, DamagedBytesNeverCrash) {
    const std::string samples[] = {kGoodParticles, kGoodSheet,
                                   kLayoutHead + R"({"type": "panel", "name": "p", "children": [{"type": "button"}]}, "animations": [{"name": "a", "tracks": [{"widget": "p", "keys": [{"frame": 0, "opacity": 0}]}]}]})"};
    std::uint32_t seed = 7;
    for (const auto& sample : samples) {
        for (int round = 0; round < 300; ++round) {
            std::string bytes = sample;
            for (int i = 0; i < 4; ++i) {
                seed = seed * 1664525u + 1013904223u;
                std::size_t at = (seed >> 8) % bytes.size();
                bytes[at] = static_cast<char>(seed >> 24);
            }
            std::string error;
            bool ok = loadLayout(bytes, "x", error) | loadArmature(bytes, "x", error) | loadParticles(bytes, "x", error) |
                      loadSheet(bytes, "x", error);
            (void)ok;
        }
    }
    SUCCEED();
}

}  // namespace
}  // namespace gf
