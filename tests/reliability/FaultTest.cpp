// Faults of the machine, not of the file: the real program plays while its settings file cannot
// be written or read for a while — a full disk (the fault layer's SQLITE_FULL, and a real full
// tmpfs where the machine lets the test mount one), a failing sync, a read error or a file that
// cannot be opened at the start, the store's folder removed while the game runs, a plain file
// where the folder should be, a second game on the same file, and permissions that deny the
// unprivileged user nobody. In every case the game plays on throughout, says that progress
// cannot be saved, stores nothing it does not say it stored (the write log stays silent while
// saving fails) and, once the fault is freed, stores everything changed meanwhile. Started again,
// the profile holds every acknowledged write, and no file is ever moved aside as damaged.
//
// The fault layer (tests/reliability/faultvfs) is preloaded into the program; it fails the chosen
// operations while a switch file exists, so the test turns a fault on and off at the moment it
// picks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"
#include "tests/reliability/GameDriver.h"
#include "tests/reliability/StoreFiles.h"
#include "tests/reliability/WriteLog.h"

namespace gf::test {
namespace {

using json = nlohmann::json;

constexpr const char* kDate = "2025-03-14";
constexpr uid_t kNobody = 65534;

// When the fault begins.
enum class When {
    AtStart,  // before the program starts
    MidGame,  // after two bursts of the mode
    Payout,   // when the first coin of a level's payout has landed (level mode)
};

// What the fault is.
enum class Fault {
    Layer,             // the fault layer fails operations while its switch file exists
    FolderRemoved,     // the store's folder is removed with everything in it
    ParentIsFile,      // a plain file stands where the store's folder should be
    SecondGame,        // a second game is started on the same file while the first plays
    ReadOnlyForNobody, // the program runs as nobody; the file and its folder are read-only to it
    HiddenFromNobody,  // the program runs as nobody; it may not even read the file
    FullTmpfs,         // a real tmpfs of 256 KiB, filled up
};

// Whether saving fails while the fault lasts.
enum class Fails {
    Yes,
    No,     // the store gets round it at once (a removed folder is made again, with every value)
    Maybe,  // a real disk filling up mid-game: the journal, once made, is written over in place
};

struct Case {
    const char* name;
    const char* mode;   // scene name of the mode played
    Fault fault;
    When when;
    const char* layer;  // GF_FAULT_VFS words for Fault::Layer
    // The file could not be read at the start: the session plays on a fresh profile and writes
    // nothing over the player's file until it ends.
    bool unread;
    Fails fails = Fails::Yes;
};

const Case kCases[] = {
    {"DiskFullAtStart", "classic", Fault::Layer, When::AtStart, "fail=write code=full", false},
    {"DiskFullMidGame", "survive", Fault::Layer, When::MidGame, "fail=write code=full", false},
    {"DiskFullDuringCoinPayout", "casual", Fault::Layer, When::Payout, "fail=write code=full", false},
    {"SyncFailsMidGame", "classic", Fault::Layer, When::MidGame, "fail=sync code=ioerr", false},
    {"ReadErrorAtStart", "classic", Fault::Layer, When::AtStart, "fail=read code=ioerr", true},
    {"CannotOpenAtStart", "survive", Fault::Layer, When::AtStart, "fail=open code=cantopen", true},
    {"FolderRemovedWhilePlaying", "classic", Fault::FolderRemoved, When::MidGame, "", false, Fails::No},
    {"ParentIsAPlainFile", "classic", Fault::ParentIsFile, When::AtStart, "", false},
    {"OpenedBySecondGame", "classic", Fault::SecondGame, When::MidGame, "", false, Fails::No},
    {"ReadOnlyForAnUnprivilegedUser", "classic", Fault::ReadOnlyForNobody, When::AtStart, "", false},
    {"UnreadableForAnUnprivilegedUser", "classic", Fault::HiddenFromNobody, When::AtStart, "", true},
    {"RealTmpfsFullAtStart", "classic", Fault::FullTmpfs, When::AtStart, "", false},
    {"RealTmpfsFullDuringCoinPayout", "casual", Fault::FullTmpfs, When::Payout, "", false, Fails::Maybe},
};

PlayerData profileOf(const json& state) {
    const json& p = state["profile"];
    PlayerData d;
    d.curScore = p["curScore"];
    d.curLevel = p["curLevel"];
    d.casualMaxScore = p["casualMaxScore"];
    d.classicMaxScore = p["classicMaxScore"];
    d.classicCurScore = p["classicCurScore"];
    d.surviveMaxScore = p["surviveMaxScore"];
    d.surviveCurScore = p["surviveCurScore"];
    d.coins = p["jinBi"];
    d.yinBi = p["yinBi"];
    d.maxLevel = p["maxLevel"];
    d.itemCount1 = p["itemCount1"];
    d.itemCount2 = p["itemCount2"];
    d.itemCount3 = p["itemCount3"];
    d.initialized = p["initialized"];
    d.clickPattern = p["clickPattern"];
    return d;
}

// Writes a file of zeros until the file system is full.
void fillUp(const std::string& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string block(4096, '\0');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last partial block too.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

class FaultTest : public ::testing::TestWithParam<Case> {
protected:
    FaultTest() : dir("fault") {}
    ~FaultTest() override {
        if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
        // Files nobody made belong to nobody; the temporary folder is removed as root anyway.
    }

    std::vector<std::string> args() const { return {"--store", store, "--date", kDate, "--seed", "11"}; }

    // The fault layer's words for this case.
    std::vector<std::string> layerEnv(const Case& c) const {
        if (c.fault != Fault::Layer) return {};
        std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
        if (const char* a = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + a;
        return {std::string("LD_PRELOAD=") + GF_FAULTVFS_LIBRARY,
                std::string("GF_FAULT_VFS=") + c.layer + " while=" + switchFile + " under=" + folder + "/", asan};
    }

    std::unique_ptr<GameDriver> start(const Case& c, const std::string& tag, int fd) {
        GameDriver::Launch launch;
        launch.env = layerEnv(c);
        launch.env.push_back("GF_STORE_WRITE_LOG_FD=3");
        launch.fd3 = fd;
        launch.asNobody = c.fault == Fault::ReadOnlyForNobody || c.fault == Fault::HiddenFromNobody;
        return std::make_unique<GameDriver>(args(), dir / (tag + ".err"), launch);
    }

    // The player's file as it is before the case: the played profile, switches, today's bonus
    // already taken (so no bonus dialog).
    void arrange(const Case& c) {
        folder = dir / "profile";
        if (c.fault == Fault::FullTmpfs) {
            mountPoint = folder;
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
                GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << "); the fault layer's "
                             << "full-disk cases stand in for it";
            mounted = true;
        } else {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        }
        store = folder + "/settings.db";
        switchFile = dir / "fault-on";
        if (c.fault == Fault::ParentIsFile) {
            // A new player whose folder cannot be made: a plain file holds its name.
            ASSERT_EQ(::rmdir(folder.c_str()), 0);
            writeFile(folder, "not a folder");
            return;
        }
        ASSERT_EQ(writeRaw(store, {{"data", RawValue::blob(bytesOfProfile(playedProfile()))},
                                   {"soundeffect", RawValue::integerValue(1)},
                                   {"soundmusic", RawValue::integerValue(1)},
                                   {"awardyear", RawValue::integerValue(2025)},
                                   {"awardmonth", RawValue::integerValue(3)},
                                   {"awardday", RawValue::integerValue(14)}}),
                  "");
        { SqliteStore asTheGameLeavesIt(store); }  // in the game's own journal mode
        if (c.fault == Fault::ReadOnlyForNobody || c.fault == Fault::HiddenFromNobody) {
            if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the file to nobody";
            if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to drop to nobody";
            // The copy lies in the same temporary folder as this case's files, so nobody reaches both.
            std::string why;
            if (programForAnyUser(why).empty()) GTEST_SKIP() << why;
            ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
            ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(::chown(store.c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(::chmod(store.c_str(), c.fault == Fault::HiddenFromNobody ? 0000 : 0400), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
        }
    }

    void beginFault(const Case& c) {
        switch (c.fault) {
            case Fault::Layer: writeFile(switchFile, "on"); break;
            case Fault::FolderRemoved:
                for (const auto& name : listDir(folder)) ::unlink((folder + "/" + name).c_str());
                ASSERT_EQ(::rmdir(folder.c_str()), 0);
                break;
            case Fault::FullTmpfs: fillUp(folder + "/fill"); break;
            default: break;  // the others are in place from the start
        }
    }

    void freeFault(const Case& c) {
        switch (c.fault) {
            case Fault::Layer: ::unlink(switchFile.c_str()); break;
            case Fault::ParentIsFile: ::unlink(folder.c_str()); break;
            case Fault::ReadOnlyForNobody:
            case Fault::HiddenFromNobody:
                ::chmod(folder.c_str(), 0700);
                ::chmod(store.c_str(), 0600);
                break;
            case Fault::FullTmpfs: ::unlink((folder + "/fill").c_str()); break;
            default: break;
        }
    }

    TempDir dir;
    std::string folder, store, switchFile, mountPoint;
    bool mounted = false;
};

TEST_P(FaultTest, TheGamePlaysOnAndKeepsEveryAcknowledgedWrite) {
    const Case& c = GetParam();
    arrange(c);
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string logFile = dir / "writes.log";
    int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    WriteLogReader log(logFile);
    std::string error;

    if (c.when == When::AtStart) beginFault(c);
    auto g = start(c, "game", fd);
    const ModeButton& mode = *std::find_if(std::begin(kModeButtons), std::end(kModeButtons),
                                           [&](const ModeButton& m) { return m.scene == std::string(c.mode); });
    std::string why;
    json s = enterMode(*g, mode, why);
    ASSERT_FALSE(s.is_null()) << why << "\n" << g->stderrText();
    ASSERT_TRUE(onScene(s, c.mode)) << s.dump().substr(0, 300);
    const bool fresh = c.unread || c.fault == Fault::ParentIsFile;
    if (fresh)
        EXPECT_NE(s["profile"]["jinBi"], playedProfile().coins) << "the file could not be read: a fresh profile for this session";
    else
        EXPECT_EQ(s["profile"]["jinBi"], playedProfile().coins) << "the player's profile was read";

    int bursts = 0;
    auto play = [&](int n) {
        for (int i = 0; i < n && s.is_object() && onScene(s, c.mode) && groupCell(s); ++i) {
            s = burstOne(*g, s);
            ++bursts;
        }
    };
    std::unique_ptr<GameDriver> second;
    if (c.when == When::MidGame) {
        play(2);
        beginFault(c);
        if (c.fault == Fault::SecondGame) {
            int fd2 = ::open((dir / "second.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            second = start(c, "second", fd2);
            ::close(fd2);
            json s2 = enterMode(*second, mode, why);
            ASSERT_FALSE(s2.is_null()) << why << "\n" << second->stderrText();
            EXPECT_TRUE(s2["savingFails"].get<bool>()) << "the second game cannot save";
            for (int i = 0; i < 3 && groupCell(s2); ++i) s2 = burstOne(*second, s2);
            second->command("background");
            second->command("foreground");
            ASSERT_FALSE(second->state().is_null()) << "the second game kept playing\n" << second->stderrText();
            EXPECT_EQ(second->quit(), 0) << second->stderrText();
            EXPECT_EQ(readFile(dir / "second.log"), "") << "the second game acknowledged nothing";
            EXPECT_NE(second->stderrText().find("cannot be saved"), std::string::npos) << second->stderrText();
        }
    }
    if (c.when == When::Payout) {
        const int coins = s["profile"]["jinBi"];
        // Burst until the level ends; the fault begins as the level is settled, before its coins.
        for (int step = 0; step < 20000 && onScene(s, c.mode) && s["mode"]["gameState"] == 0; ++step) {
            if (groupCell(s)) {
                s = burstOne(*g, s);
                ++bursts;
            } else {
                g->command("frames 1");
                s = g->state();
            }
        }
        ASSERT_TRUE(s.is_object() && s["mode"].is_object() && s["mode"]["gameState"] != 0)
            << "the level never ended\n" << g->stderrText();
        beginFault(c);
        // The payout goes on while nothing can be stored, to the next level or the result.
        s = g->waitUntil(
            [&](const json& st) {
                bool nextLevel = st["mode"].is_object() && st["mode"]["gameState"] == 0;
                return nextLevel || st["scene"] == "result" || hasDialog(st, "GameJieSuanLayer");
            },
            60);
        ASSERT_FALSE(s.is_null()) << "the payout did not finish\n" << g->stderrText();
        EXPECT_GT(s["profile"]["jinBi"].get<int>(), coins) << "coins were paid during the fault";
    }
    log.poll(error);
    const std::map<std::string, StoredValue> storedBefore = log.last();

    // While the fault lasts: the game plays on, says it cannot save, and acknowledges nothing.
    play(3);
    g->command("background");  // the board in play is saved: a write the fault must stop
    g->command("foreground");
    s = g->state();
    ASSERT_FALSE(s.is_null()) << "the program stopped during the fault\n" << g->stderrText();
    const bool failedMeanwhile = s["savingFails"].get<bool>();
    if (c.fails == Fails::Yes) {
        EXPECT_TRUE(failedMeanwhile) << "the game should know it cannot save\n" << g->stderrText();
        // Only a write that changes nothing (the value the file already holds) can be stored now.
        for (const auto& w : log.poll(error)) {
            auto it = storedBefore.find(w.key);
            EXPECT_TRUE(it != storedBefore.end() && it->second == w.value)
                << "a new value of " << w.key << " was acknowledged while saving failed";
        }
    }
    if (c.fails == Fails::No) {
        EXPECT_FALSE(failedMeanwhile);
    }
    RecordProperty("savingFailedDuringTheFault", failedMeanwhile ? "yes" : "no");
    const long loggedBeforeFreeing = log.writes();

    freeFault(c);
    play(2);
    // The notice has the store try again every two seconds: everything waiting is stored, even
    // with no move of the player's.
    if (!c.unread) {
        s = g->waitUntil([](const json& st) { return !st["savingFails"].get<bool>(); }, 10);
        ASSERT_FALSE(s.is_null()) << "saving never worked again\n" << g->stderrText();
    } else {
        s = g->state();
        EXPECT_TRUE(s["savingFails"].get<bool>()) << "an unread file is not written over in this session";
    }
    play(1);
    g->command("background");
    g->command("foreground");
    json last = g->state();
    ASSERT_FALSE(last.is_null()) << g->stderrText();
    ASSERT_EQ(g->quit(), 0) << g->stderrText();
    ::close(fd);
    EXPECT_GE(bursts, 4) << "the game kept playing";
    log.poll(error);
    EXPECT_EQ(error, "");
    if (c.unread) {
        EXPECT_EQ(log.writes(), 0) << "nothing was stored, so nothing was acknowledged";
    }
    if (!c.unread && failedMeanwhile) {
        EXPECT_GT(log.writes(), loggedBeforeFreeing) << "what waited was stored once the fault was freed";
    }
    const std::string err = g->stderrText();
    if (failedMeanwhile || c.unread) {
        EXPECT_NE(err.find("cannot be saved"), std::string::npos) << "the log says progress cannot be saved\n" << err;
        std::size_t says = 0;
        for (std::size_t at = err.find("cannot be saved"); at != std::string::npos; at = err.find("cannot be saved", at + 1))
            ++says;
        EXPECT_EQ(says, 1u) << "said once\n" << err;
    }
    EXPECT_EQ(err.find("damaged"), std::string::npos) << err;

    // Started again with the fault gone: the file opens as it is and holds every acknowledged
    // write; the profile is the one the game last showed (or, for a file it could not read, the
    // player's own, untouched).
    std::vector<std::string> warnings;
    setLogSink([&](LogPriority p, const std::string& tag, const std::string& m) {
        if (p >= LogPriority::Warn) warnings.push_back(tag + ": " + m);
    });
    {
        SqliteStore reopened(store);
        setLogSink(nullptr);
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        EXPECT_EQ(reopened.movedAsideTo(), "");
        for (const auto& [key, value] : log.last()) EXPECT_TRUE(holds(reopened, key, value)) << "lost: " << key;
        auto data = reopened.getBytes("data");
        ASSERT_TRUE(data && data->size() == sizeof(PlayerData));
        PlayerData stored = profileFromBytes(*data);
        PlayerData expected = c.unread ? playedProfile() : profileOf(last);
        EXPECT_EQ(bytesOfProfile(stored), bytesOfProfile(expected))
            << "stored coins " << stored.coins << " level " << stored.curLevel << ", expected coins " << expected.coins
            << " level " << expected.curLevel;
    }
    for (const auto& name : listDir(folder)) EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
    GameDriver again(args(), dir / "again.err");
    json menu = toMenu(again);
    ASSERT_FALSE(menu.is_null()) << again.stderrText();
    EXPECT_FALSE(menu["savingFails"].get<bool>());
    EXPECT_EQ(menu["profile"]["jinBi"], c.unread ? playedProfile().coins : last["profile"]["jinBi"].get<int>());
    EXPECT_EQ(again.quit(), 0);
    EXPECT_EQ(again.stderrText().find("SqliteStore"), std::string::npos) << again.stderrText();
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gf::test
