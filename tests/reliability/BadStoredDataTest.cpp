// Bad stored data: the real program is started on settings files holding damaged values under
// each key, or a damaged file as a whole. Every time the game reaches its menu, loads the records
// as its loading rules say (a stored value goes through a zero-filled 2048-byte buffer: short
// values leave zeros, longer ones are cut; a key of the wrong kind reads as absent), and every
// mode that exists opens on that profile, plays, and saves records of the exact sizes. A damaged
// file is reported once and kept beside the fresh one. Under the asan preset the program runs
// with the address and undefined-behaviour sanitizers, so a read or write out of bounds fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstring>
#include <map>
#include <optional>

#include "tests/reliability/GameDriver.h"
#include "tests/reliability/StoreFiles.h"

namespace gf::test {
namespace {

using json = nlohmann::json;
using Values = std::vector<std::pair<std::string, RawValue>>;

constexpr const char* kDate = "2025-03-14";

std::string profileBytes(const PlayerData& p) { return bytesOfProfile(p); }
std::string profileBytes(void (*edit)(PlayerData&)) {
    PlayerData p = playedProfile();
    edit(p);
    return bytesOfProfile(p);
}

std::string boardBytes(void (*edit)(SavedBoards&)) {
    SavedBoards m;
    edit(m);
    return bytesOfBoards(m);
}

std::string junk(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 2654435761u) >> 13);
    return s;
}

// What the file as a whole suffers after its values are written.
enum class Damage { None, Truncated, Garbage, TablePagesScribbled, JournalGarbage };

struct Case {
    const char* name = "";
    Values values;                                   // written over the played profile and empty boards
    std::map<std::string, long long> profile;        // fields the loaded profile must show
    std::optional<std::array<bool, 3>> saved;        // the progress flags (level, classic, survival)
    std::optional<bool> sound, music;                // the switches
    bool dailyBonus = false;                         // the bonus dialog opens over the menu
    Damage damage = Damage::None;
};

Case mk(const char* name, Values values, std::map<std::string, long long> profile) {
    Case c;
    c.name = name;
    c.values = std::move(values);
    c.profile = std::move(profile);
    return c;
}
Case withSaved(Case c, std::array<bool, 3> saved) {
    c.saved = saved;
    return c;
}
Case withSwitches(Case c, bool sound, bool music) {
    c.sound = sound;
    c.music = music;
    return c;
}
Case withBonus(Case c, bool shown) {
    c.dailyBonus = shown;
    return c;
}
Case withDamage(Case c, Damage d) {
    c.damage = d;
    return c;
}

const std::map<std::string, long long> kFresh = {
    {"curScore", 0}, {"curLevel", 1}, {"casualMaxScore", 0}, {"classicMaxScore", 0}, {"jinBi", 500}, {"maxLevel", 1},
    {"itemCount1", 1}, {"itemCount2", 1}, {"itemCount3", 1}, {"initialized", 1}, {"clickPattern", 1}};
// A profile of zeros, given the first-run grant.
const std::map<std::string, long long> kZeroGranted = {
    {"curScore", 0}, {"curLevel", 0}, {"casualMaxScore", 0}, {"classicMaxScore", 0}, {"jinBi", 500}, {"maxLevel", 0},
    {"itemCount1", 1}, {"itemCount2", 1}, {"itemCount3", 1}, {"initialized", 1}, {"clickPattern", 0}};
const std::map<std::string, long long> kPlayed = {
    {"curLevel", 3}, {"casualMaxScore", 1200}, {"classicMaxScore", 5000}, {"surviveMaxScore", 800}, {"jinBi", 512},
    {"itemCount1", 2}, {"itemCount2", 1}, {"itemCount3", 0}, {"initialized", 1}, {"clickPattern", 1}};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = [] {
        std::vector<Case> c;
        const std::string good = profileBytes(playedProfile());
        c.push_back(mk("ProfileEmpty", {{"data", RawValue::blob("")}}, kZeroGranted));
        c.push_back(mk("ProfileShortBeforeTheCoins", {{"data", RawValue::blob(good.substr(0, 8))}},
                       {{"curLevel", 3}, {"classicMaxScore", 0}, {"jinBi", 500}, {"maxLevel", 0}, {"itemCount1", 1},
                        {"initialized", 1}, {"clickPattern", 0}}));
        c.push_back(mk("ProfileShortBeforeTheFirstRunMark", {{"data", RawValue::blob(good.substr(0, 44))}},
                       {{"classicMaxScore", 5000}, {"jinBi", 500}, {"maxLevel", 3}, {"itemCount1", 3},
                        {"itemCount2", 1}, {"itemCount3", 1}, {"initialized", 1}, {"clickPattern", 0}}));
        c.push_back(mk("ProfileOneByteShort", {{"data", RawValue::blob(good.substr(0, 59))}}, kPlayed));
        c.push_back(mk("ProfileLong", {{"data", RawValue::blob(good + junk(40))}}, kPlayed));
        c.push_back(mk("ProfileBeyond2048Bytes", {{"data", RawValue::blob(good + junk(5000))}}, kPlayed));
        c.push_back(mk("NegativeLevelCoinsAndItems",
                       {{"data", RawValue::blob(profileBytes([](PlayerData& p) {
                             p.curLevel = -7;
                             p.maxLevel = -2;
                             p.coins = -40;
                             p.itemCount1 = -3;
                             p.curScore = -100;
                         }))}},
                       {{"curLevel", -7}, {"maxLevel", -2}, {"jinBi", -40}, {"itemCount1", -3}, {"curScore", -100}}));
        c.push_back(mk("ExtremeValues",
                       {{"data", RawValue::blob(profileBytes([](PlayerData& p) {
                             p.curLevel = INT_MAX;
                             p.maxLevel = INT_MAX;
                             p.curScore = INT_MAX;
                             p.coins = INT_MAX;
                             p.casualMaxScore = INT_MIN;
                             p.classicMaxScore = INT_MAX;
                             p.classicCurScore = INT_MAX;
                             p.surviveMaxScore = INT_MIN;
                             p.surviveCurScore = INT_MIN;
                             p.clickPattern = INT_MIN;
                         }))}},
                       {{"curLevel", INT_MAX}, {"jinBi", INT_MAX}, {"classicMaxScore", INT_MAX}, {"clickPattern", INT_MIN}}));
        c.push_back(mk("FirstRunMarkMissingWithFullStock",
                       {{"data", RawValue::blob(profileBytes([](PlayerData& p) {
                             p.initialized = 0;
                             p.itemCount1 = p.itemCount2 = p.itemCount3 = INT_MAX;
                         }))}},
                       {{"jinBi", 500}, {"itemCount1", INT_MAX}, {"itemCount2", INT_MAX}, {"itemCount3", INT_MAX},
                        {"initialized", 1}}));
        c.push_back(withSaved(mk("BoardsEmpty", {{"mtdata", RawValue::blob("")}}, kPlayed), {true, true, true}));
        c.push_back(withSaved(mk("BoardsShort",
                                 {{"mtdata", RawValue::blob(boardBytes([](SavedBoards& m) {
                                       for (auto& v : m.casualMatrix) v = 2;
                                   }).substr(0, 400))}},
                                 kPlayed),
                              {true, true, true}));
        c.push_back(withSaved(mk("BoardCellsOutOfRange",
                                 {{"mtdata", RawValue::blob(boardBytes([](SavedBoards& m) {
                                       const std::int32_t odd[] = {7, -2, INT_MIN, INT_MAX, 6, 1000, -1, 3};
                                       for (int i = 0; i < SavedBoards::kCasualCells; ++i) m.casualMatrix[i] = odd[i % 8];
                                       for (int i = 0; i < SavedBoards::kClassicCells; ++i) m.classicMatrix[i] = odd[(i + 3) % 8];
                                       for (int i = 0; i < SavedBoards::kSurviveCells; ++i) m.surviveMatrix[i] = odd[(i + 5) % 8];
                                   }))}},
                                 kPlayed),
                              {true, true, true}));
        c.push_back(withSaved(
            mk("BoardsLong",
               {{"mtdata", RawValue::blob(boardBytes([](SavedBoards& m) { m.classicMatrix[0] = 4; }) + junk(3000))}},
               kPlayed),
            {true, true, false}));
        for (auto [name, value] : {std::pair{"ProfileHoldsAnInteger", RawValue::integerValue(60)},
                                   std::pair{"ProfileHoldsText", RawValue::text(good)},
                                   std::pair{"ProfileHoldsAReal", RawValue::realValue(60.5)},
                                   std::pair{"ProfileHoldsNull", RawValue::null()}})
            c.push_back(mk(name, {{"data", value}}, kFresh));
        c.push_back(withSaved(mk("BoardsHoldAnInteger", {{"mtdata", RawValue::integerValue(1744)}}, kPlayed),
                              {true, false, false}));
        c.push_back(withSwitches(mk("SwitchesHoldByteStrings",
                                    {{"soundeffect", RawValue::blob(std::string(1, '\0'))},
                                     {"soundmusic", RawValue::text("0")},
                                     {"rate", RawValue::blob("1")}},
                                    kPlayed),
                                 true, true));
        c.push_back(withSwitches(mk("SwitchesHoldOtherIntegers",
                                    {{"soundeffect", RawValue::integerValue(2)},
                                     {"soundmusic", RawValue::integerValue(1LL << 40)},
                                     {"rate", RawValue::integerValue(-5)}},
                                    kPlayed),
                                 false, true));
        c.push_back(withBonus(mk("BonusDateHoldsByteStrings",
                                 {{"awardyear", RawValue::blob("2025")},
                                  {"awardmonth", RawValue::text("3")},
                                  {"awardday", RawValue::realValue(14.0)}},
                                 kPlayed),
                              true));
        c.push_back(withBonus(mk("BonusDateOutOfRange",
                                 {{"awardyear", RawValue::integerValue(-1)},
                                  {"awardmonth", RawValue::integerValue(99)},
                                  {"awardday", RawValue::integerValue(1LL << 33)}},
                                 kPlayed),
                              true));
        // A fresh store has no bonus date: the dialog opens.
        c.push_back(withBonus(withDamage(mk("FileTruncated", {}, kFresh), Damage::Truncated), true));
        c.push_back(withBonus(withDamage(mk("FileOfGarbage", {}, kFresh), Damage::Garbage), true));
        c.push_back(withBonus(withDamage(mk("TablePagesScribbled", {}, kFresh), Damage::TablePagesScribbled), true));
        c.push_back(withDamage(mk("JournalOfGarbage", {}, kPlayed), Damage::JournalGarbage));
        return c;
    }();
    return all;
}

class BadStoredData : public ::testing::TestWithParam<Case> {
protected:
    BadStoredData() : dir("baddata") {}

    // The prepared file: the played profile, empty boards and today's bonus date, then the case.
    void prepare(const Case& c) {
        template_ = dir / "prepared.db";
        Values base = {{"data", RawValue::blob(profileBytes(playedProfile()))},
                       {"mtdata", RawValue::blob(bytesOfBoards(SavedBoards()))},
                       {"awardyear", RawValue::integerValue(2025)},
                       {"awardmonth", RawValue::integerValue(3)},
                       {"awardday", RawValue::integerValue(14)}};
        ASSERT_EQ(writeRaw(template_, base), "");
        ASSERT_EQ(writeRaw(template_, c.values), "");
        std::string bytes = readFile(template_);
        ASSERT_GT(bytes.size(), 4096u);
        switch (c.damage) {
            case Damage::None: break;
            case Damage::Truncated: writeFile(template_, bytes.substr(0, bytes.size() / 2 + 100)); break;
            case Damage::Garbage: writeFile(template_, junk(bytes.size())); break;
            case Damage::TablePagesScribbled: writeFile(template_, bytes.substr(0, 4096) + junk(bytes.size() - 4096)); break;
            case Damage::JournalGarbage: writeFile(template_ + "-wal", junk(9000)); break;
        }
        damaged_ = readFile(template_);
    }

    // A fresh copy of the prepared file for one run.
    std::string freshCopy(const std::string& name) {
        std::string folder = dir / name;
        ::mkdir(folder.c_str(), 0700);
        std::string file = folder + "/settings.db";
        writeFile(file, damaged_);
        if (GetParam().damage == Damage::JournalGarbage) writeFile(file + "-wal", readFile(template_ + "-wal"));
        return file;
    }

    static std::vector<std::string> args(const std::string& store) {
        return {"--store", store, "--date", kDate, "--seed", "11"};
    }

    TempDir dir;
    std::string template_, damaged_;
};

TEST_P(BadStoredData, GameStartsLoadsByTheRulesAndEveryModePlays) {
    const Case& c = GetParam();
    prepare(c);
    if (HasFatalFailure()) return;

    // The menu, and the profile as loaded.
    {
        std::string store = freshCopy("menu");
        GameDriver g(args(store), dir / "menu.err");
        json s = toMenu(g);
        ASSERT_FALSE(s.is_null()) << "the menu never came\n" << g.stderrText();
        for (const auto& [field, value] : c.profile) EXPECT_EQ(s["profile"][field], value) << field;
        if (c.saved) {
            EXPECT_EQ(s["saved"]["casual"], (*c.saved)[0]);
            EXPECT_EQ(s["saved"]["classic"], (*c.saved)[1]);
            EXPECT_EQ(s["saved"]["survive"], (*c.saved)[2]);
        }
        if (c.sound) {
            EXPECT_EQ(s["switches"]["sound"], *c.sound);
        }
        if (c.music) {
            EXPECT_EQ(s["switches"]["music"], *c.music);
        }
        EXPECT_EQ(hasDialog(s, "GameDailyBonusLayer"), c.dailyBonus);
        EXPECT_EQ(g.quit(), 0) << g.stderrText();

        std::string err = g.stderrText();
        auto folder = listDir(dir / "menu");
        std::vector<std::string> aside;
        for (const auto& f : folder)
            if (f.find(".damaged-") != std::string::npos && f.find("-wal") == std::string::npos &&
                f.find("-shm") == std::string::npos)
                aside.push_back(f);
        bool wholeFileDamaged =
            c.damage == Damage::Truncated || c.damage == Damage::Garbage || c.damage == Damage::TablePagesScribbled;
        if (wholeFileDamaged) {
            std::size_t says = 0;
            for (std::size_t at = err.find("was damaged"); at != std::string::npos; at = err.find("was damaged", at + 1)) ++says;
            EXPECT_EQ(says, 1u) << err;
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_NE(err.find(aside[0]), std::string::npos) << "the warning names where the file went\n" << err;
            EXPECT_TRUE(readFile(dir / ("menu/" + aside[0])) == damaged_) << "the damaged file is kept as it was";
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(err.find("damaged"), std::string::npos) << err;
        }
        // The next start finds a sound file and says nothing about it.
        GameDriver again(args(store), dir / "menu-again.err");
        EXPECT_FALSE(toMenu(again).is_null());
        EXPECT_EQ(again.quit(), 0);
        EXPECT_EQ(again.stderrText().find("SqliteStore"), std::string::npos) << again.stderrText();
    }

    // Every mode that exists opens on the damaged profile, plays and saves.
    for (const ModeButton& m : kModeButtons) {
        SCOPED_TRACE(m.scene);
        std::string store = freshCopy(m.scene);
        std::string errFile = dir / (std::string(m.scene) + ".err");
        GameDriver g(args(store), errFile);
        std::string why;
        json s = enterMode(g, m, why);
        ASSERT_FALSE(s.is_null()) << why << "\n" << g.stderrText();
        if (s["mode"].is_object())
            for (const auto& row : s["mode"]["board"])
                for (const auto& cell : row) {
                    EXPECT_GE(cell.get<int>(), -1);
                    EXPECT_LE(cell.get<int>(), 5);
                }
        // A few groups burst while the board is in play, then the app goes to the background
        // (which saves a board in play). The score only ever grows from where the game started
        // it, however large that was.
        const long long startScore = s["mode"].is_object() ? s["mode"]["displayScore"].get<long long>() : 0;
        for (int burst = 0; burst < 4; ++burst) {
            if (!onScene(s, m.scene)) break;
            if (!groupCell(s)) break;
            s = burstOne(g, s);
            ASSERT_FALSE(s.is_null()) << g.stderrText();
            if (s["mode"].is_object()) {
                EXPECT_GE(s["mode"]["displayScore"].get<long long>(), startScore) << "the score wrapped round";
            }
        }
        g.command("background");
        g.command("foreground");
        ASSERT_FALSE(g.state().is_null()) << g.stderrText();
        ASSERT_EQ(g.quit(), 0) << g.stderrText();

        auto data = readRaw(store, "data");
        auto mtdata = readRaw(store, "mtdata");
        ASSERT_TRUE(data && data->type == RawValue::Blob);
        EXPECT_EQ(data->bytes.size(), sizeof(PlayerData));
        ASSERT_TRUE(mtdata && mtdata->type == RawValue::Blob);
        ASSERT_EQ(mtdata->bytes.size(), sizeof(SavedBoards));
        SavedBoards saved;
        std::memcpy(&saved, mtdata->bytes.data(), sizeof saved);
        const std::int32_t* region = m.scene == std::string("casual")    ? saved.casualMatrix
                                     : m.scene == std::string("classic") ? saved.classicMatrix
                                                                         : saved.surviveMatrix;
        const int cells = m.scene == std::string("casual") ? SavedBoards::kCasualCells : SavedBoards::kClassicCells;
        for (int i = 0; i < cells; ++i) {
            EXPECT_GE(region[i], -1) << "cell " << i << " of the board the game saved";
            EXPECT_LE(region[i], 5) << "cell " << i << " of the board the game saved";
        }
    }
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, BadStoredData, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gf::test
