// The generated content under the build's res/: every file the art manifest declares exists with a
// real PNG, JPEG, MP3 or font inside, every sheet frame lies inside its sheet, and every picture,
// frame and sound the game loads by name is there, under one name in one folder only.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRes = fs::path(GF_BINARY_DIR) / "res";
const fs::path kManifest = fs::path(GF_SOURCE_DIR) / "content" / "art";
const std::vector<std::string> kFolders = {"common", "effect", "effect3", "elements",
                                           "gameui", "loading", "sound",  "sounds"};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct Manifest {
    std::map<std::string, std::string> files;   // name -> folder
    std::map<std::string, std::string> frames;  // frame name -> sheet
    std::map<std::string, std::string> sheets;  // sheet -> folder
};

Manifest readManifest() {
    Manifest m;
    for (const auto& item : fs::directory_iterator(kManifest)) {
        if (item.path().extension() != ".json") continue;
        auto doc = nlohmann::json::parse(readAll(item.path()));
        for (const auto& s : doc.value("sheets", nlohmann::json::array()))
            m.sheets[s["name"].get<std::string>()] = s.value("folder", "gameui");
        for (const auto& e : doc["entries"]) {
            const std::string name = e["name"].get<std::string>();
            if (e.contains("sheet")) m.frames[name] = e["sheet"].get<std::string>();
            else m.files[name] = e["folder"].get<std::string>();
        }
    }
    for (const auto& [sheet, folder] : m.sheets) {
        m.files[sheet + ".png"] = folder;
        m.files[sheet + ".plist"] = folder;
    }
    return m;
}

std::uint32_t be32(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// Width and height from a PNG's signature and IHDR chunk; nothing when it is no PNG.
std::optional<std::pair<int, int>> pngSize(const std::string& bytes) {
    static const std::string sig = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 33 || bytes.compare(0, 8, sig) != 0 || bytes.compare(12, 4, "IHDR") != 0) return std::nullopt;
    return std::make_pair(static_cast<int>(be32(bytes, 16)), static_cast<int>(be32(bytes, 20)));
}

// Walks the MPEG-1 layer III frames of a file and returns its length in seconds; nothing when a
// frame header is broken or there is no frame.
std::optional<double> mp3Seconds(const std::string& bytes) {
    static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    std::size_t at = 0;
    int frames = 0, rate = 0;
    while (at + 4 <= bytes.size()) {
        auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
        if (b(0) != 0xff || (b(1) & 0xfe) != 0xfa) return std::nullopt;  // sync, MPEG-1, layer III
        int bitrate = kbps[b(2) >> 4], sampleRate = rates[(b(2) >> 2) & 3];
        if (bitrate == 0 || sampleRate == 0) return std::nullopt;
        rate = sampleRate;
        at += static_cast<std::size_t>(144 * bitrate * 1000 / sampleRate + ((b(2) >> 1) & 1));
        ++frames;
    }
    if (frames == 0 || at != bytes.size()) return std::nullopt;
    return frames * 1152.0 / rate;
}

TEST(ContentFiles, EveryDeclaredFileIsThereWithARealHeader) {
    const Manifest m = readManifest();
    ASSERT_FALSE(m.files.empty());
    for (const auto& [name, folder] : m.files) {
        SCOPED_TRACE(folder + "/" + name);
        const fs::path path = kRes / folder / name;
        ASSERT_TRUE(fs::is_regular_file(path)) << "missing: " << path;
        const std::string bytes = readAll(path);
        if (endsWith(name, ".png")) {
            auto size = pngSize(bytes);
            ASSERT_TRUE(size.has_value()) << "not a PNG";
            EXPECT_GT(size->first, 0);
            EXPECT_GT(size->second, 0);
        } else if (endsWith(name, ".jpg")) {
            ASSERT_GE(bytes.size(), 4u);
            EXPECT_EQ(bytes.substr(0, 3), std::string("\xff\xd8\xff"));
            EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\xff\xd9"));
        } else if (endsWith(name, ".mp3")) {
            auto seconds = mp3Seconds(bytes);
            ASSERT_TRUE(seconds.has_value()) << "not a clean MP3 frame stream";
            EXPECT_GT(*seconds, 0.02);
            EXPECT_LT(*seconds, name == "plinkett_bg.mp3" ? 40.5 : 4.0);
        } else if (endsWith(name, ".ttf")) {
            EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x01\x00\x00", 4));
        } else if (endsWith(name, ".plist")) {
            EXPECT_NE(bytes.find("<plist"), std::string::npos);
        } else {
            ADD_FAILURE() << "unexpected kind of file";
        }
    }
}

TEST(ContentFiles, MusicLoopLastsTwentyToFortySeconds) {
    auto seconds = mp3Seconds(readAll(kRes / "sound" / "plinkett_bg.mp3"));
    ASSERT_TRUE(seconds.has_value());
    EXPECT_GE(*seconds, 20.0);
    EXPECT_LE(*seconds, 40.5);
}

TEST(ContentFiles, SheetFramesLieInsideTheirSheets) {
    const Manifest m = readManifest();
    ASSERT_EQ(m.sheets.size(), 2u);
    std::set<std::string> seenFrames;
    for (const auto& [sheet, folder] : m.sheets) {
        SCOPED_TRACE(sheet);
        auto size = pngSize(readAll(kRes / folder / (sheet + ".png")));
        ASSERT_TRUE(size.has_value());
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((kRes / folder / (sheet + ".plist")).c_str()));
        pugi::xml_node top = doc.child("plist").child("dict");
        pugi::xml_node frames, metadata;
        for (pugi::xml_node key = top.child("key"); key; key = key.next_sibling("key")) {
            if (std::string(key.text().get()) == "frames") frames = key.next_sibling("dict");
            if (std::string(key.text().get()) == "metadata") metadata = key.next_sibling("dict");
        }
        ASSERT_TRUE(frames && metadata);
        std::map<std::string, std::string> meta;
        for (pugi::xml_node key = metadata.child("key"); key; key = key.next_sibling("key"))
            meta[key.text().get()] = key.next_sibling().text().get();
        EXPECT_EQ(meta["textureFileName"], sheet + ".png");
        EXPECT_EQ(meta["size"], "{" + std::to_string(size->first) + "," + std::to_string(size->second) + "}");
        EXPECT_EQ(meta["format"], "1");
        int count = 0;
        for (pugi::xml_node key = frames.child("key"); key; key = key.next_sibling("key")) {
            const std::string name = key.text().get();
            SCOPED_TRACE(name);
            ++count;
            EXPECT_TRUE(seenFrames.insert(name).second) << "frame in two sheets";
            auto it = m.frames.find(name);
            ASSERT_NE(it, m.frames.end()) << "frame not in the manifest";
            EXPECT_EQ(it->second, sheet);
            pugi::xml_node dict = key.next_sibling("dict");
            std::map<std::string, pugi::xml_node> props;
            for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) props[k.text().get()] = k.next_sibling();
            int x = -1, y = -1, w = -1, h = -1, sw = -1, sh = -1;
            ASSERT_EQ(std::sscanf(props["frame"].text().get(), "{{%d,%d},{%d,%d}}", &x, &y, &w, &h), 4);
            ASSERT_EQ(std::sscanf(props["sourceSize"].text().get(), "{%d,%d}", &sw, &sh), 2);
            EXPECT_EQ(std::string(props["rotated"].name()), "false");
            EXPECT_EQ(sw, w);
            EXPECT_EQ(sh, h);
            EXPECT_GE(x, 0);
            EXPECT_GE(y, 0);
            EXPECT_GT(w, 0);
            EXPECT_GT(h, 0);
            EXPECT_LE(x + w, size->first);
            EXPECT_LE(y + h, size->second);
        }
        EXPECT_EQ(count, static_cast<int>(std::count_if(m.frames.begin(), m.frames.end(),
                                                        [&s = sheet](const auto& f) { return f.second == s; })));
    }
}

TEST(ContentFiles, EveryNameTheGameLoadsExistsInExactlyOneFolder) {
    // Pictures and sounds loaded as files, resolved through the eight folders.
    const std::vector<std::string> files = {
        "loading_di.jpg", "youxijiem_di.jpg", "gezi_shense.png", "gezi_qianse.png", "bian.png", "layermask.png",
        "layermaskan.png", "gold_shuzi_24036.png", "scoreOshuzi_46064.png", "gameui0.plist", "gameui0.png",
        "gameui1.plist", "gameui1.png", "particle_spark.png", "particle_star.png", "particle_glow.png",
        "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "plinkett_pang01.mp3", "plinkett_pang02.mp3",
        "plinkett_pang03.mp3", "plinkett_pang04.mp3", "plinkett_pang05.mp3", "plinkett_pang06.mp3",
        "plinkett_pang07.mp3", "plinkett_pang08.mp3", "plinkett_pang09.mp3", "plinkett_pang10.mp3",
        "plinkett_pang11.mp3", "plinkett_pang12.mp3", "plinkett_pang13.mp3", "plinkett_pang14.mp3",
        "plinkett_pang15.mp3", "plinkett_landing.mp3", "plinkett_bg.mp3", "plinkett_click2.mp3",
        "plinkett2_xingxingmianb_xialuo.mp3", "plinkett2_xingxingmianb_feizou.mp3", "plinkett_levelcompelete.mp3",
        "plinkett2_ComboEnd1_en.mp3", "plinkett2_ComboEnd2_en.mp3", "plinkett2_ComboEnd3_en.mp3",
        "plinkett2_ComboEnd4_en.mp3", "plinkett_menu.mp3", "shitouza.mp3", "plinkett_readygo.mp3",
        "plinkett2_dianjidandan.mp3", "plinkett_fail.mp3", "plinkett_success.mp3",
        "plinkett2_youximubiaodacheng.mp3", "plinkett_jiesuan_jinbishangfei.mp3", "item2.mp3", "item3.mp3",
        "changetostone.mp3"};
    // Sprite frames the game asks the frame cache for.
    const std::vector<std::string> frames = {
        "zuma_huang.png", "zuma_zi.png", "zuma_lan.png", "zuma_lv.png", "zuma_hong.png", "zuma_shitou.png",
        "ks_button_sound1.png", "ks_button_sound2.png", "ks_button_yinyue1.png", "ks_button_yinyue2.png",
        "zt_button_sound1.png", "zt_button_sound2.png", "zt_button_yinyue1.png", "zt_button_yinyue2.png",
        "zt_dianji_1.png", "zt_dianji_2.png", "daoju_shiyong_1.png", "daoju_shiyong_2.png", "daoju_shiyong_3.png",
        "BonusLine.png", "bonus_gold.png", "jl_jinbi.png", "wenzi_casual.png", "mode_wenzi_casual.png",
        "mode_wenzi_classic.png", "mode_wenzi_survival.png", "da_level_wenzi.png", "da_taret_wenzi.png",
        "youxi_jiahao.png", "youxi_wenzi_fruit.png"};

    std::map<std::string, int> homes;  // every file under res/ by bare name -> number of folders
    for (const auto& folder : kFolders) {
        ASSERT_TRUE(fs::is_directory(kRes / folder)) << folder;
        for (const auto& item : fs::directory_iterator(kRes / folder)) homes[item.path().filename().string()]++;
    }
    for (const auto& [name, count] : homes) EXPECT_EQ(count, 1) << name << " is in " << count << " folders";
    for (const auto& name : files) EXPECT_EQ(homes.count(name), 1u) << "missing file " << name;

    const Manifest m = readManifest();
    for (const auto& name : frames) EXPECT_EQ(m.frames.count(name), 1u) << "missing frame " << name;
    for (const auto& [frame, sheet] : m.frames) EXPECT_EQ(homes.count(frame), 0u) << frame << " is a frame and a file";
}

TEST(ContentFiles, DigitAtlasesHoldTenDigitsOfTheirCellSize) {
    struct Atlas {
        const char* name;
        int cellW, cellH;
    };
    for (const Atlas& a : {Atlas{"gold_shuzi_24036.png", 24, 36}, Atlas{"scoreOshuzi_46064.png", 46, 64}}) {
        SCOPED_TRACE(a.name);
        auto size = pngSize(readAll(kRes / "common" / a.name));
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->second, a.cellH);
        EXPECT_EQ(size->first % a.cellW, 0);
        EXPECT_GE(size->first / a.cellW, 10);
    }
}

}  // namespace
