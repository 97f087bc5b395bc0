// The player profile: the stored record, the first-run grant, the setters, coins and listeners,
// the daily-bonus date and the sound switches.
#include <gtest/gtest.h>

#include "engine/core/Services.h"
#include "tests/game/StateFixture.h"

namespace gf::test {
namespace {

using Field = std::int32_t PlayerData::*;
// Ties one member of the record to the byte offset it must have in the stored form. The name
// appears only in failure messages, so it need not match the member's own name, as with jinBi for
// coins.
struct FieldAt {
    const char* name;
    Field field;
    std::size_t offset;
};
// The offsets climb in steps of 4 from 0 to 56, so fifteen 32-bit fields fill the 60 bytes
// exactly, with no padding. Reordering the members of PlayerData or inserting one would misread
// profiles already stored, and the round-trip test below walks this table to catch that.
const FieldAt kFields[] = {
    {"curScore", &PlayerData::curScore, 0},          {"curLevel", &PlayerData::curLevel, 4},
    {"casualMaxScore", &PlayerData::casualMaxScore, 8}, {"classicMaxScore", &PlayerData::classicMaxScore, 12},
    {"classicCurScore", &PlayerData::classicCurScore, 16}, {"surviveMaxScore", &PlayerData::surviveMaxScore, 20},
    {"surviveCurScore", &PlayerData::surviveCurScore, 24}, {"jinBi", &PlayerData::coins, 28},
    {"yinBi", &PlayerData::yinBi, 32},               {"maxLevel", &PlayerData::maxLevel, 36},
    {"itemCount1", &PlayerData::itemCount1, 40},     {"itemCount2", &PlayerData::itemCount2, 44},
    {"itemCount3", &PlayerData::itemCount3, 48},     {"initialized", &PlayerData::initialized, 52},
    {"clickPattern", &PlayerData::clickPattern, 56},
};

// Builds the value by shifts instead of copying memory, so the result does not depend on the byte
// order of the machine running the test. The index is not checked: offset + 3 must lie inside the
// string.
std::int32_t littleEndianAt(const std::string& bytes, std::size_t offset) {
    // The step through unsigned char matters where char is signed: a byte 0xff would otherwise
    // widen to 0xffffffff and flood the three higher bytes once the parts are joined.
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])); };
    return static_cast<std::int32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
}

// A distinct value per field, negative for every other one, with four different bytes.
std::int32_t probe(std::size_t i) {
    // The remainder keeps the multiplier at 5 or less, so the largest sum stays near 0x5657585a
    // and cannot overflow. Adding i separates the fields six apart that share a multiplier: field
    // 0 gives 0x01020304 and field 6 gives 0x0102030a.
    auto v = static_cast<std::int32_t>(0x01020304 + 0x11111111 * static_cast<std::int32_t>(i % 6) + static_cast<std::int32_t>(i));
    return i % 2 ? -v : v;
}

class GameManageTest : public StateTest {};

// Each direction is checked against bytes handled by the test itself, not by saving and then
// loading. A mistake made the same way in both would cancel out in a plain round trip and go
// unseen.
TEST_F(GameManageTest, RecordFieldsSitAtTheirOffsetsLittleEndianBothWays) {
    Profile::getInstance();
    for (std::size_t i = 0; i < std::size(kFields); ++i) Profile::playerData.*kFields[i].field = probe(i);
    Profile::saveData();
    std::string bytes = *h.store.getBytes("data");
    ASSERT_EQ(bytes.size(), 60u);
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        EXPECT_EQ(littleEndianAt(bytes, kFields[i].offset), probe(i)) << kFields[i].name;

    // And back: bytes written by hand load into the named fields.
    std::string hand(60, '\0');
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        // The mask makes these values differ from the ones saved above, which are still in memory.
        // A load that did nothing would therefore fail the comparison below.
        auto v = static_cast<std::uint32_t>(probe(i) ^ 0x5a5a5a5a);
        for (int k = 0; k < 4; ++k) hand[kFields[i].offset + k] = static_cast<char>((v >> (8 * k)) & 0xff);
    }
    hand[52] = 1, hand[53] = hand[54] = hand[55] = 0;  // initialized = 1, so no grant changes fields
    h.store.setBytes("data", hand);
    Profile::loadData();
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        // The bytes of initialized were replaced by 1 by hand, so this field no longer holds its
        // probe value.
        if (kFields[i].offset == 52) continue;
        EXPECT_EQ(Profile::playerData.*kFields[i].field, probe(i) ^ 0x5a5a5a5a) << kFields[i].name;
    }
}

// Checks the grant twice, in memory and in the store, because a grant that was applied but not
// saved would be handed out again at the next launch.
TEST_F(GameManageTest, FirstLaunchWithAnEmptyStoreGrantsAndWritesBothRecords) {
    launch();
    const PlayerData& p = Profile::playerData;
    EXPECT_EQ(p.coins, 500);
    EXPECT_EQ(p.itemCount1, 1);
    EXPECT_EQ(p.itemCount2, 1);
    EXPECT_EQ(p.itemCount3, 1);
    EXPECT_EQ(p.curLevel, 1);
    EXPECT_EQ(p.maxLevel, 1);
    EXPECT_EQ(p.clickPattern, 1);
    EXPECT_EQ(p.initialized, 1);
    EXPECT_EQ(p.casualMaxScore + p.classicMaxScore + p.surviveMaxScore, 0);
    EXPECT_TRUE(Profile::SoundOn);
    EXPECT_TRUE(Profile::MusicOn);
    EXPECT_FALSE(Profile::matrixProgressValid || Profile::classicMatrixProgressValid ||
                 Profile::surviveMatrixProgressValid);

    PlayerData stored = storedProfile(h.store);
    EXPECT_EQ(stored.coins, 500);
    EXPECT_EQ(stored.initialized, 1);
    auto mt = h.store.getBytes("mtdata");
    ASSERT_TRUE(mt.has_value());
    ASSERT_EQ(mt->size(), 1744u);
    // 1744 bytes are 436 cells of 4 bytes: 100 for the level-mode board and 168 for each of the
    // other two. A fresh record holds -1, the mark of an empty cell, in all of them.
    for (std::size_t off = 0; off < mt->size(); off += 4) ASSERT_EQ(littleEndianAt(*mt, off), -1) << off;
}

// A stored initialized of 1 is what holds the grant back. The item counts include a 0, so a grant
// that merely topped up missing items would show as well.
TEST_F(GameManageTest, SecondLaunchGrantsNothingAndWritesNothing) {
    PlayerData p;
    p.initialized = 1;
    p.coins = 37;
    p.itemCount1 = 0, p.itemCount2 = 2, p.itemCount3 = 5;
    p.curLevel = 4;
    h.store.setBytes("data", bytesOf(p));
    // Counted after the test has put its own record in the store, so that only writes made by the
    // launch can change the number.
    int writes = h.store.writeCount;
    launch();
    EXPECT_EQ(Profile::playerData.coins, 37);
    EXPECT_EQ(Profile::playerData.itemCount1, 0);
    EXPECT_EQ(Profile::playerData.itemCount2, 2);
    EXPECT_EQ(Profile::playerData.itemCount3, 5);
    EXPECT_EQ(h.store.writeCount, writes);
    EXPECT_TRUE(Profile::matrixProgressValid) << "level 4 counts as level-mode progress";
}

// Eight bytes cover just the first two fields. Since initialized lies at offset 52, it loads as 0
// and the profile counts as never set up, although the score and level in front of it survive.
TEST_F(GameManageTest, ShortStoredProfileLeavesZerosAndGrantsAgain) {
    // Eight bytes: curScore 7 and curLevel 3; nothing reaches `initialized`.
    std::string shortData = bytesOf([] {
                                PlayerData p;
                                p.curScore = 7;
                                p.curLevel = 3;
                                return p;
                            }())
                                .substr(0, 8);
    h.store.setBytes("data", shortData);
    launch();
    // The repeated grant sets the coins, the items and initialized. It neither resets curLevel,
    // which stays 3, nor repairs maxLevel and clickPattern, which stay 0.
    const PlayerData& p = Profile::playerData;
    EXPECT_EQ(p.curScore, 7);
    EXPECT_EQ(p.curLevel, 3);
    EXPECT_EQ(p.maxLevel, 0) << "missing fields are 0, not their in-memory defaults";
    EXPECT_EQ(p.clickPattern, 0);
    EXPECT_EQ(p.coins, 500);
    EXPECT_EQ(p.itemCount1 + p.itemCount2 + p.itemCount3, 3);
    EXPECT_EQ(storedProfile(h.store).initialized, 1);
}

// The surplus bytes are 0x7f and 0x01, values that would be noticed if they got into a field. A
// load that trusted the stored length instead of the record's own size would write past the end of
// the structure.
TEST_F(GameManageTest, OverlongStoredRecordsAreCutToTheirSize) {
    PlayerData p;
    p.initialized = 1;
    p.coins = 9;
    h.store.setBytes("data", bytesOf(p) + std::string(5000, '\x7f'));
    std::string mt(1744, '\xff');
    // Byte 400 is where the classic board starts, after 100 level-mode cells of 4 bytes. All four
    // bytes are set because the 0xff filler in the upper three would turn the 2 into a negative
    // number.
    mt[400] = 2, mt[401] = mt[402] = mt[403] = 0;  // classic cell 0 holds kind 2
    h.store.setBytes("mtdata", mt + std::string(3000, '\x01'));
    Profile::getInstance();
    Profile::loadData();
    EXPECT_EQ(Profile::playerData.coins, 9);
    EXPECT_EQ(Profile::playerMatrixData.classicMatrix[0], 2);
    // The last cell of the whole record, directly before the surplus bytes, so it is the first to
    // show a cut in the wrong place.
    EXPECT_EQ(Profile::playerMatrixData.surviveMatrix[167], -1);
    EXPECT_TRUE(Profile::classicMatrixProgressValid);
    EXPECT_FALSE(Profile::surviveMatrixProgressValid);
}

TEST_F(GameManageTest, SoundSwitchesAreReadOnceWithOnlyOneMeaningOn) {
    h.store.setInt("soundeffect", 0);
    h.store.setInt("soundmusic", 2);
    // The switches must be in the store before this call, because creating the profile is what
    // reads them.
    Profile* first = Profile::getInstance();
    EXPECT_FALSE(Profile::SoundOn);
    EXPECT_FALSE(Profile::MusicOn) << "any value but 1 is off";
    h.store.setInt("soundeffect", 1);
    EXPECT_EQ(Profile::getInstance(), first);
    EXPECT_FALSE(Profile::SoundOn) << "later calls read nothing";
}

// The motion setting: the player's choice wins; without one (or with a value that means none) the
// system's wish decides.
TEST_F(GameManageTest, LessMotionFollowsThePlayersChoiceElseTheSystems) {
    struct Case {
        int stored;  // what the store holds under "reducedmotion" (-2: nothing)
        bool systemWants;
        bool less;
    };
    // In the row with 7, an unknown value counts as no choice and the system's wish gives less
    // motion. In the row {0, true, false}, an explicit 0 beats a system that asks for less.
    const Case cases[] = {
        {-2, false, false}, {-2, true, true}, {-1, true, true}, {7, true, true},
        {0, true, false},   {1, false, true}, {0, false, false}, {1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored) + ", system " + std::to_string(c.systemWants));
        // The store still holds the previous row's value, so a row without a choice has to
        // overwrite it. It writes -1, which reads as no choice.
        h.store.setInt("reducedmotion", c.stored == -2 ? -1 : c.stored);
        Profile::systemPrefersReducedMotion = c.systemWants;
        Profile::applyMotionSetting();
        // Asked of the engine as well as the profile: applying the setting has to reach the
        // engine, not just give the right answer when queried.
        EXPECT_EQ(h.engine.reducedMotion(), c.less);
        EXPECT_EQ(Profile::reducedMotion(), c.less);
    }
    // Setting it stores it and applies it at once.
    Profile::systemPrefersReducedMotion = false;
    Profile::setMotionSetting(1);
    EXPECT_EQ(h.store.getInt("reducedmotion", -1), 1);
    EXPECT_TRUE(h.engine.reducedMotion());
    // Withdrawing the choice hands the decision back to the system, which was set to false above,
    // so motion returns to full.
    Profile::setMotionSetting(-1);
    EXPECT_FALSE(h.engine.reducedMotion());
}

// The look: this run's (the command line) first, then the player's stored choice, then the
// system's; a stored value out of range counts as none.
TEST_F(GameManageTest, TheThemeIsThisRunsElseThePlayersElseTheSystems) {
    struct Case {
        int thisRun, stored, system, theme;
    };
    // Read each row from the left and take the first valid value. {1, 2, 0, 1} stops at this run's
    // 1, while {-1, 9, 1, 1} passes over the stored 9 and takes the system's 1. In the last row
    // the system's 7 is out of range too, and the theme falls back to 0.
    const Case cases[] = {
        {-1, -1, 0, 0}, {-1, -1, 1, 1}, {-1, -1, 2, 2}, {-1, 2, 1, 2}, {-1, 0, 2, 0},
        {-1, 9, 1, 1},  {-1, -5, 2, 2}, {1, 2, 0, 1},   {0, 2, 2, 0},  {-1, -1, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("run " + std::to_string(c.thisRun) + ", stored " + std::to_string(c.stored) + ", system " +
                     std::to_string(c.system));
        h.store.setInt("theme", c.stored);
        Profile::themeForThisRun = c.thisRun;
        Profile::systemTheme = c.system;
        EXPECT_EQ(Profile::theme(), c.theme);
    }
    Profile::themeForThisRun = -1;
    Profile::setThemeSetting(1);
    EXPECT_EQ(h.store.getInt("theme", -1), 1);
    Profile::setThemeSetting(3);
    // The default asked for is 0, so reading -1 proves that it was written and not that the key is
    // absent.
    EXPECT_EQ(h.store.getInt("theme", 0), -1) << "a theme that does not exist is stored as none";
}

// Records each call in a shared log; optionally unregisters itself (or another) when told.
struct Listener : CoinListener {
    Listener(std::string n, std::vector<std::string>& log) : name(std::move(n)), log(log) {}
    void onCoinChange() override {
        // The balance is read at the moment of the call, so the log shows what a listener sees
        // when it is told, not what it is later.
        log.push_back(name + ":" + std::to_string(Profile::playerData.coins));
        // Comes after the log line, so a listener that removes itself still appears in the round
        // in which it leaves.
        if (leave) Profile::unRegisterCoinListener(leave);
    }
    std::string name;
    // One log is shared by reference between listeners, which is what makes the order of calls
    // across them visible. It must outlive them.
    std::vector<std::string>& log;
    // Null means nobody is removed. It may point to the listener itself.
    CoinListener* leave = nullptr;
};

// Spending 100 out of 60 would leave -40, and the balance stops at 0 instead. The listeners are
// still told, although less was taken than asked for.
TEST_F(GameManageTest, SpendingBelowZeroGivesZeroSavesAndTellsEachListenerOnceInOrder) {
    Profile::getInstance();
    Profile::playerData.coins = 60;
    std::vector<std::string> log;
    Listener a("a", log), b("b", log), c("c", log);
    Profile::registerCoinListener(&a);
    Profile::registerCoinListener(&b);
    Profile::registerCoinListener(&b);  // kept once
    Profile::registerCoinListener(&c);
    // Later compared with + 2, because a single save writes two keys, the profile under "data" and
    // the boards under "mtdata". Other tests here rely on the same count.
    int writes = h.store.writeCount;
    Profile::addCoins(-100);
    EXPECT_EQ(Profile::playerData.coins, 0);
    EXPECT_EQ(storedProfile(h.store).coins, 0);
    EXPECT_EQ(h.store.writeCount, writes + 2) << "both records written once";
    EXPECT_EQ(log, (std::vector<std::string>{"a:0", "b:0", "c:0"})) << "told after the save, with the new value";

    Listener stranger("x", log);
    Profile::unRegisterCoinListener(&stranger);  // not registered: nothing changes
    log.clear();
    Profile::addCoins(25);
    EXPECT_EQ(log, (std::vector<std::string>{"a:25", "b:25", "c:25"}));
}

// Removing an entry during the walk moves the later ones down a place. If b, at index 1, leaves, c
// slides into index 1, and a walk that simply went on to index 2 would pass it by.
TEST_F(GameManageTest, ListenersLeavingDuringTheNotificationDoNotMakeOthersMissIt) {
    struct Case {
        const char* what;
        int leaver;  // index of the listener that unregisters someone
        int leaving; // index of the one it unregisters
        std::vector<std::string> firstRound, secondRound;
    };
    // Someone already told may leave without costing anyone a turn: when c removes a, d must still
    // be called. Someone not yet told must not be called after removal, so when b removes d the
    // first round ends with c.
    const Case cases[] = {
        {"b leaves itself", 1, 1, {"a:1", "b:1", "c:1", "d:1"}, {"a:2", "c:2", "d:2"}},
        {"a leaves itself", 0, 0, {"a:1", "b:1", "c:1", "d:1"}, {"b:2", "c:2", "d:2"}},
        {"d, the last, leaves itself", 3, 3, {"a:1", "b:1", "c:1", "d:1"}, {"a:2", "b:2", "c:2"}},
        {"c removes a, already told", 2, 0, {"a:1", "b:1", "c:1", "d:1"}, {"b:2", "c:2", "d:2"}},
        {"b removes d, not yet told", 1, 3, {"a:1", "b:1", "c:1"}, {"a:2", "b:2", "c:2"}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        Profile::resetForTests();
        Profile::getInstance();
        std::vector<std::string> log;
        Listener l[] = {{"a", log}, {"b", log}, {"c", log}, {"d", log}};
        for (Listener& x : l) Profile::registerCoinListener(&x);
        l[cs.leaver].leave = &l[cs.leaving];
        // Brings the balance to exactly 1 whatever it was, so the expected texts can be fixed:
        // from 0 it adds 1, from 500 it would take 499.
        Profile::addCoins(1 - Profile::playerData.coins);
        EXPECT_EQ(log, cs.firstRound);
        // Without this the leaver would unregister someone again in the second round, which is
        // meant to show only who is still registered.
        l[cs.leaver].leave = nullptr;
        log.clear();
        Profile::addCoins(1);
        EXPECT_EQ(log, cs.secondRound);
        // The list holds plain pointers to the listeners of this pass, which go out of scope here,
        // so it is emptied first.
        Profile::coinChangeListenerArray.clear();
    }
}

TEST_F(GameManageTest, ListenerAddedDuringTheNotificationIsToldToo) {
    Profile::getInstance();
    std::vector<std::string> log;
    Listener late("late", log);
    // Writes nothing to the log itself, so the single entry expected below can only come from the
    // listener it adds during the walk.
    struct Adder : CoinListener {
        CoinListener* add;
        void onCoinChange() override { Profile::registerCoinListener(add); }
    } adder;
    adder.add = &late;
    Profile::registerCoinListener(&adder);
    Profile::addCoins(3);
    EXPECT_EQ(log, (std::vector<std::string>{"late:3"})) << "the end of the list is read again after every call";
}

// Tries an equal, a slightly lower and a negative score before a higher one. The equal score marks
// the border: 1000 against 1000 must not write, 1001 must.
TEST_F(GameManageTest, BestScoreSettersWriteOnlyAHigherScore) {
    struct Setter {
        const char* name;
        void (*set)(int);
        Field field;
    };
    const Setter setters[] = {
        {"casual", &Profile::setCasualGameMaxScore, &PlayerData::casualMaxScore},
        {"classic", &Profile::setClassicGameMaxScore, &PlayerData::classicMaxScore},
        {"survive", &Profile::setSurviveGameMaxScore, &PlayerData::surviveMaxScore},
    };
    Profile::getInstance();
    for (const Setter& s : setters) {
        SCOPED_TRACE(s.name);
        // Set directly in memory, which does not save, so the write count taken next starts from a
        // known state.
        Profile::playerData.*s.field = 1000;
        int writes = h.store.writeCount;
        s.set(1000);
        s.set(999);
        s.set(-5);
        EXPECT_EQ(h.store.writeCount, writes) << "equal or lower: no write";
        EXPECT_EQ(Profile::playerData.*s.field, 1000);
        s.set(1001);
        EXPECT_EQ(h.store.writeCount, writes + 2);
        EXPECT_EQ(storedProfile(h.store).*s.field, 1001);
    }
}

TEST_F(GameManageTest, PlainSettersStoreAndSave) {
    Profile::getInstance();
    struct Case {
        const char* what;
        void (*act)();
        Field field;
        std::int32_t expected;
    };
    // The setters differ on negative input: a level of -3 becomes 0, while a score of -40 and an
    // item count of -5 are kept as given.
    const Case cases[] = {
        {"setCurLevel(-3) stores 0", [] { Profile::setCurLevel(-3); }, &PlayerData::curLevel, 0},
        {"setCurLevel(6)", [] { Profile::setCurLevel(6); }, &PlayerData::curLevel, 6},
        {"setCurScore", [] { Profile::setCurScore(-40); }, &PlayerData::curScore, -40},
        {"setClassicCurScore", [] { Profile::setClassicCurScore(321); }, &PlayerData::classicCurScore, 321},
        {"setSurviveCurScore", [] { Profile::setSurviveCurScore(654); }, &PlayerData::surviveCurScore, 654},
        {"setItemCount(2, -5) is not clamped", [] { Profile::setItemCount(2, -5); }, &PlayerData::itemCount2, -5},
        {"setItemCount(3, 9)", [] { Profile::setItemCount(3, 9); }, &PlayerData::itemCount3, 9},
        {"setClickPattern(0)", [] { Profile::setClickPattern(0); }, &PlayerData::clickPattern, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int writes = h.store.writeCount;
        c.act();
        EXPECT_EQ(Profile::playerData.*c.field, c.expected);
        EXPECT_EQ(storedProfile(h.store).*c.field, c.expected);
        EXPECT_EQ(h.store.writeCount, writes + 2);
    }
    // The cases ran in order on the same profile, so the getters see what the last row for each
    // field left behind.
    EXPECT_EQ(Profile::getItemCount(2), -5);
    EXPECT_EQ(Profile::getClickPattern(), 0);
}

TEST_F(GameManageTest, ItemCountOfAnUnknownItemStoresNothingButSaves) {
    Profile::getInstance();
    Profile::playerData.itemCount1 = 1, Profile::playerData.itemCount2 = 2, Profile::playerData.itemCount3 = 3;
    // A copy of the whole record, compared byte by byte afterwards, so a stray write to any
    // neighbouring field would show and not just one to the item counts.
    PlayerData before = Profile::playerData;
    int writes = h.store.writeCount;
    Profile::setItemCount(4, 7);
    EXPECT_EQ(h.store.writeCount, writes + 2);
    EXPECT_EQ(bytesOf(Profile::playerData), bytesOf(before));
    EXPECT_EQ(*h.store.getBytes("data"), bytesOf(before));
    EXPECT_EQ(Profile::getItemCount(4), 0);
    EXPECT_EQ(Profile::getItemCount(3), 3);
}

TEST_F(GameManageTest, DailyBonusIsDueOnceTheWholeDateIsLater) {
    constexpr int Y = 2031;
    Profile::getInstance();
    Clock::setFixedDate({Y, 6, 9});
    EXPECT_TRUE(Profile::checkAwardTime()) << "no stored date";

    h.store.setInt("awardyear", Y);
    h.store.setInt("awardmonth", 3);
    h.store.setInt("awardday", 20);
    struct Case {
        LocalDate today;
        bool due;
    };
    // The year decides first, then the month, then the day. {Y, 4, 2} is due although its day is
    // below 20, and {Y - 5, 4, 21} is not, although both its month and its day are higher.
    const Case cases[] = {
        {{Y, 3, 20}, false},
        {{Y, 3, 21}, true},
        {{Y, 4, 2}, true},
        {{Y + 1, 1, 1}, true},
        {{Y, 3, 19}, false},
        // The clock moved back: a later day or month alone is not a later date.
        {{Y, 2, 25}, false},
        {{Y - 1, 12, 31}, false},
        {{Y - 5, 4, 21}, false},
    };
    for (const Case& c : cases) {
        Clock::setFixedDate(c.today);
        EXPECT_EQ(Profile::checkAwardTime(), c.due) << c.today.year << "-" << c.today.month << "-" << c.today.day;
    }

    Clock::setFixedDate({Y + 2, 11, 5});
    Profile::writeAwardTime();
    EXPECT_EQ(h.store.getInt("awardyear", 0), Y + 2);
    EXPECT_EQ(h.store.getInt("awardmonth", 0), 11);
    EXPECT_EQ(h.store.getInt("awardday", 0), 5);
    // Asked again on the day just written: the same date is not later, so nothing is due.
    EXPECT_FALSE(Profile::checkAwardTime());
}

TEST_F(GameManageTest, DailyBonusComesAtMostOnceADayWhateverTheClockDoes) {
    Profile::getInstance();
    // A walk of the device's clock: forward a day, back two, far into the future and back.
    const LocalDate walk[] = {{2026, 12, 23}, {2026, 12, 23}, {2026, 12, 24}, {2026, 12, 22}, {2026, 12, 24},
                              {2026, 12, 25}, {9999, 12, 31}, {9999, 12, 31}, {2026, 12, 26}, {2027, 1, 1}};
    std::vector<LocalDate> paidOn;
    for (const LocalDate& today : walk) {
        Clock::setFixedDate(today);
        if (Profile::checkAwardTime()) {
            // Written only when the bonus was due, that is, on a later date than the stored one.
            // The stored date therefore never moves back, and turning the clock back cannot earn a
            // day twice.
            Profile::writeAwardTime();
            paidOn.push_back(today);
        }
    }
    // Once the far-future date has been paid, the two ordinary dates that follow it in the walk
    // are earlier than the stored one and earn nothing.
    const std::vector<LocalDate> expected = {{2026, 12, 23}, {2026, 12, 24}, {2026, 12, 25}, {9999, 12, 31}};
    EXPECT_EQ(paidOn, expected) << "once for each date later than every date paid before";
}

TEST_F(GameManageTest, SoundEffectsFollowTheSwitch) {
    launch();
    Profile::playSoundEffect("plinkett_click2.mp3");
    // Exactly one effect also shows that the launch played none of its own.
    ASSERT_EQ(h.audio.effects.size(), 1u);
    const auto& e = h.audio.effects[0];
    EXPECT_EQ(e.file, "plinkett_click2.mp3");
    EXPECT_FALSE(e.loop);
    EXPECT_EQ(e.pitch, 1.0f);
    EXPECT_EQ(e.pan, 0.0f);
    EXPECT_EQ(e.gain, 1.0f);
    Profile::SoundOn = false;
    Profile::playSoundEffect("plinkett_click2.mp3");
    Profile::playSoundEffect(nullptr);
    EXPECT_EQ(h.audio.effects.size(), 1u);
}

// Playback and loudness are separate: with the switch off the track is still loaded and running,
// only at volume 0.
TEST_F(GameManageTest, MusicAlwaysStartsAndTheSwitchOnlySetsItsVolume) {
    launch();
    Profile::MusicOn = false;
    Profile::playMusic("plinkett_bg.mp3", true);
    EXPECT_EQ(h.audio.musicFile, "plinkett_bg.mp3");
    EXPECT_TRUE(h.audio.musicLoop);
    EXPECT_TRUE(h.audio.isMusicPlaying());
    EXPECT_EQ(h.audio.getMusicVolume(), 0.0f);

    Profile::MusicOn = true;
    Profile::playMusic("other.mp3", false);
    EXPECT_EQ(h.audio.musicFile, "other.mp3");
    EXPECT_FALSE(h.audio.musicLoop);
    // The muted start counts as well, so the second track makes two.
    EXPECT_EQ(h.audio.musicStarts, 2);
    EXPECT_FLOAT_EQ(h.audio.getMusicVolume(), 0.2f);
}

TEST_F(GameManageTest, ReportScoreSendsTheThreeBestScoresSurvivalFirst) {
    RecordingBridge bridge;
    GlobalPlatform::setBridge(&bridge);
    // Three different scores, so a score sent to the wrong leaderboard would show and not just a
    // wrong order.
    Profile::playerData.casualMaxScore = 11;
    Profile::playerData.classicMaxScore = 22;
    Profile::playerData.surviveMaxScore = 33;
    Profile::reportScore();
    ASSERT_EQ(bridge.calls.size(), 3u);
    EXPECT_EQ(bridge.calls[0], "reportScore " + std::string(PlatformConfig::kSurviveLeaderboard) + " 33");
    EXPECT_EQ(bridge.calls[1], "reportScore " + std::string(PlatformConfig::kClassicLeaderboard) + " 22");
    EXPECT_EQ(bridge.calls[2], "reportScore " + std::string(PlatformConfig::kCasualLeaderboard) + " 11");
    for (auto id : {PlatformConfig::kSurviveLeaderboard, PlatformConfig::kClassicLeaderboard,
                    PlatformConfig::kCasualLeaderboard})
        EXPECT_EQ(id.size(), 18u);
}

TEST_F(GameManageTest, CoinsCannotWrapRoundOnAHugeGain) {
    Profile::getInstance();
    Profile::playerData.coins = 2147483000;
    // The true sum, 2147484000, is 353 above the largest 32-bit signed value, so the balance stops
    // at that maximum instead of turning negative.
    Profile::addCoins(1000);
    EXPECT_EQ(Profile::playerData.coins, 2147483647);
}

}  // namespace
}  // namespace gf::test
