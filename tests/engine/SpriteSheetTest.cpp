// Sprite sheets and particle files read from disk, and the property-list values beneath them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/assets/FileSystem.h"
#include "engine/assets/PropertyList.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/particles/ParticleSystem.h"

namespace gf {
namespace {

// The first bytes of a PNG of the given size: enough for the engine, which reads the header.
std::string pngHeader(unsigned w, unsigned h) {
    std::string b = "\x89PNG\r\n\x1a\n";
    b += std::string("\0\0\0\x0d", 4) + "IHDR";
    for (unsigned v : {w, h})
        for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xFF);
    b += std::string("\x08\x06\0\0\0", 5);
    return b;
}

std::string sheet(const std::string& image, const std::string& size, const std::string& frames) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
           "</dict><key>metadata</key><dict><key>format</key><integer>1</integer><key>textureFileName</key><string>" +
           image + "</string><key>size</key><string>" + size + "</string></dict></dict></plist>";
}

std::string frame(const std::string& name, const std::string& rect) {
    return "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
           "</string><key>rotated</key><false/><key>sourceSize</key><string>{1,1}</string></dict>";
}

class SheetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test its own folder: ctest runs tests side by side.
        dir = std::filesystem::temp_directory_path() /
              ("gf_sheet_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "res/gameui");
        FileSystem::setResourceRoot(dir.string());
        FileSystem::setSearchPaths({"res/gameui"});
        write("ui.png", pngHeader(128, 64));
        SpriteFrameCache::instance().clear();
        TextureCache::instance().clear();
    }
    void TearDown() override {
        SpriteFrameCache::instance().clear();
        TextureCache::instance().clear();
        FileSystem::setSearchPaths({});
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / "res/gameui" / name, std::ios::binary) << bytes;
    }
    std::filesystem::path dir;
};

TEST_F(SheetFiles, LoadsEveryFrameOfAGoodSheet) {
    write("ui.plist", sheet("ui.png", "{128,64}", frame("a.png", "{{0,0},{32,16}}") + frame("b.png", "{{32, 8},{96,56}}")));
    std::string error;
    ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("ui.plist", error)) << error;
    SpriteFrame* b = SpriteFrameCache::instance().getSpriteFrameByName("b.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->rect(), Rect(32, 8, 96, 56));
    EXPECT_EQ(b->texture()->name(), "ui.png");
    EXPECT_EQ(SpriteFrameCache::instance().size(), 2u);
}

TEST_F(SheetFiles, RejectsABadSheetWholeWithOneError) {
    struct Case {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {sheet("gone.png", "{128,64}", frame("a.png", "{{0,0},{8,8}}")), "ui.plist: its image \"gone.png\" is missing"},
        {sheet("ui.png", "{256,64}", frame("a.png", "{{0,0},{8,8}}")),
         "ui.plist: its image \"ui.png\" is 128x64 but the sheet says 256x64"},
        {sheet("ui.png", "{128,64}", frame("a.png", "{{0,0},{8,8}}") + frame("b.png", "{{100,0},{40,8}}")),
         "ui.plist: frame \"b.png\" lies outside the 128x64 sheet"},
    };
    for (const auto& c : cases) {
        write("ui.plist", c.bytes);
        std::string error;
        EXPECT_FALSE(SpriteFrameCache::instance().addSpriteFramesWithFile("ui.plist", error));
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(SpriteFrameCache::instance().size(), 0u) << "nothing of a bad sheet is kept";
    }
    std::string error;
    EXPECT_FALSE(SpriteFrameCache::instance().addSpriteFramesWithFile("none.plist", error));
    EXPECT_EQ(error, "none.plist: file not found");
}

TEST_F(SheetFiles, ParticleSystemsComeFromTheirFile) {
    write("spark.plist", R"(<plist version="1.0"><dict>
      <key>format</key><integer>1</integer><key>texture</key><string>ui.png</string>
      <key>blend</key><string>normal</string><key>duration</key><real>0.2</real>
      <key>emissionRate</key><integer>300</integer><key>maxParticles</key><integer>12</integer>
      <key>life</key><real>0.5</real><key>lifeVariance</key><real>0.1</real>
      <key>speed</key><real>100</real><key>angle</key><real>45</real><key>angleVariance</key><real>10</real>
      <key>gravity</key><array><real>0</real><real>-50.5</real></array>
      <key>startSize</key><real>20</real><key>endSize</key><real>2</real>
      <key>startColor</key><array><integer>255</integer><integer>0</integer><integer>0</integer><integer>255</integer></array>
      <key>endColor</key><array><integer>0</integer><integer>0</integer><integer>255</integer><integer>0</integer></array>
    </dict></plist>)");
    ParticleSystem* p = ParticleSystem::create("spark.plist");
    ASSERT_NE(p, nullptr);
    const ParticleConfig& c = p->config();
    EXPECT_EQ(c.textureFile, "ui.png");
    EXPECT_EQ(c.blend, BlendMode::Normal);
    EXPECT_FLOAT_EQ(c.duration, 0.2f);
    EXPECT_FLOAT_EQ(c.emissionRate, 300);
    EXPECT_EQ(c.maxParticles, 12);
    EXPECT_FLOAT_EQ(c.lifeVar, 0.1f);
    EXPECT_FLOAT_EQ(c.angle, 45);
    EXPECT_EQ(c.gravity, Vec2(0, -50.5f));
    EXPECT_EQ(c.startColor, (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(c.endColor, (Color4B{0, 0, 255, 0}));
    EXPECT_EQ(c.endColorVar, (Color4B{0, 0, 0, 0}));
    p->update(0.1f);
    EXPECT_EQ(p->getParticleCount(), 12);
    EXPECT_EQ(ParticleSystem::create("none.plist"), nullptr);
    AutoreleasePool::drain();
}

TEST(PropertyList, ReadsEveryValueKind) {
    PlistValue v;
    std::string error;
    ASSERT_TRUE(parsePropertyList(R"(<?xml version="1.0"?><!DOCTYPE plist><plist version="1.0"><dict>
        <key>s</key><string>a &amp; b</string><key>e</key><string/>
        <key>i</key><integer> -42 </integer><key>r</key><real>2.5e1</real>
        <key>t</key><true/><key>f</key><false/>
        <key>a</key><array><integer>1</integer><dict/></array></dict></plist>)",
                                  "p.plist", v, error))
        << error;
    ASSERT_TRUE(v.isDict());
    EXPECT_EQ(v.find("s")->string(), "a & b");
    EXPECT_EQ(v.find("e")->string(), "");
    EXPECT_EQ(v.find("i")->integer(), -42);
    EXPECT_DOUBLE_EQ(v.find("r")->number(), 25);
    EXPECT_TRUE(v.find("t")->boolean());
    EXPECT_FALSE(v.find("f")->boolean());
    ASSERT_EQ(v.find("a")->items().size(), 2u);
    EXPECT_TRUE(v.find("a")->items()[1].isDict());
    EXPECT_EQ(v.find("missing"), nullptr);

    std::string deep = "<plist>" + std::string(40, ' ');
    for (int i = 0; i < 40; ++i) deep += "<array>";
    for (int i = 0; i < 40; ++i) deep += "</array>";
    deep += "</plist>";
    EXPECT_FALSE(parsePropertyList(deep, "deep.plist", v, error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
    EXPECT_FALSE(parsePropertyList("<plist><real>nan</real></plist>", "n.plist", v, error));
    EXPECT_FALSE(parsePropertyList("<plist><date>2020</date></plist>", "d.plist", v, error));
    EXPECT_EQ(error, "d.plist: unsupported element <date>");
}

TEST(PropertyList, ReadsBracedPairsAndRectangles) {
    double a, b, c, d;
    EXPECT_TRUE(parseBracedPair("{ 3, 4.5 }", a, b));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4.5);
    EXPECT_TRUE(parseBracedRect("{{1,2},{3,4}}", a, b, c, d));
    EXPECT_EQ(d, 4);
    for (const char* bad : {"", "{1}", "{1,2,3}", "{1,2", "{a,b}", "{inf,1}", "1,2", "{{1,2},{3,4}}"})
        EXPECT_FALSE(parseBracedPair(bad, a, b)) << bad;
    for (const char* bad : {"{1,2}", "{{1,2},{3}}", "{{1,2},{3,4}", "{{1,2},{3,4},{5,6}}", "{{1,2}}{3,4}}"})
        EXPECT_FALSE(parseBracedRect(bad, a, b, c, d)) << bad;
}

}  // namespace
}  // namespace gf
