// The settings store under faults of the machine, in the test's own process: the fault layer
// fails opens, reads, writes or syncs, and the store must keep the file as it is, keep the values
// in memory, tell whoever listens only of writes really stored, and store everything that waited
// once the fault is gone. A file it could not read is never written over.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"
#include "tests/reliability/StoreFiles.h"
#include "tests/reliability/faultvfs/FaultVfs.h"

namespace gf::test {
namespace {

namespace fv = faultvfs;

// Hears of every write the store has stored.
struct Heard : StoreObserver {
    void stored(const std::string& key, const StoredValue& value) override { writes.emplace_back(key, value); }
    std::vector<std::pair<std::string, StoredValue>> writes;
};

class StoreFaultTest : public ::testing::Test {
protected:
    StoreFaultTest() : dir("storefault"), file(dir / "settings.db") {
        setLogSink([this](LogPriority p, const std::string&, const std::string& m) {
            if (p >= LogPriority::Warn) warnings.push_back(m);
        });
        {
            SqliteStore s(file);
            s.setInt("k", 1);
            s.setBytes("data", "player");
        }
        fv::Config c;
        c.under = dir.path() + "/";
        fv::install(c);
    }
    ~StoreFaultTest() override {
        fv::uninstall();
        setLogSink(nullptr);
    }

    bool anythingMovedAside() const {
        for (const auto& name : listDir(dir.path()))
            if (name.find("damaged") != std::string::npos) return true;
        return false;
    }

    TempDir dir;
    std::string file;
    std::vector<std::string> warnings;
};

struct FaultCase {
    const char* name;
    unsigned ops;
    int code;
    bool atOpening;  // the fault is there when the store opens; else it comes after
    bool fileRead;   // the store still reads the player's values
};

const FaultCase kFaults[] = {
    {"full disk at opening", fv::Write, SQLITE_FULL, true, true},
    {"full disk while playing", fv::Write, SQLITE_FULL, false, true},
    {"write error while playing", fv::Write, SQLITE_IOERR, false, true},
    {"sync fails while playing", fv::Sync, SQLITE_IOERR, false, true},
    {"sync fails at opening", fv::Sync, SQLITE_IOERR, true, true},
    {"read error at opening", fv::Read, SQLITE_IOERR, true, false},
    {"cannot open at opening", fv::Open, SQLITE_CANTOPEN, true, false},
};

TEST_F(StoreFaultTest, AFaultIsNotDamageAndWhatWaitsIsStoredOnceItIsGone) {
    for (const FaultCase& f : kFaults) {
        SCOPED_TRACE(f.name);
        warnings.clear();
        Heard heard;
        {
            if (f.atOpening) fv::setFailing(f.ops, f.code);
            SqliteStore s(file);
            s.setObserver(&heard);
            if (!f.atOpening) fv::setFailing(f.ops, f.code);
            const int before = s.getInt("k", -1);
            EXPECT_EQ(before, f.fileRead ? 1 : -1) << "the player's values are read when they can be";
            s.setInt("k", before + 10);
            s.setBytes("data", "changed");
            EXPECT_EQ(s.getInt("k", -1), before + 10) << "the game reads what it wrote";
            EXPECT_TRUE(s.savingFails());
            EXPECT_TRUE(heard.writes.empty()) << "nothing is acknowledged that was not stored";
            EXPECT_FALSE(s.retrySaving()) << "the fault is still there";
            EXPECT_EQ(s.movedAsideTo(), "");
            EXPECT_FALSE(anythingMovedAside());

            fv::setFailing(0, SQLITE_IOERR);
            EXPECT_EQ(s.retrySaving(), f.fileRead);
            if (f.fileRead) {
                EXPECT_FALSE(s.savingFails());
                ASSERT_EQ(heard.writes.size(), 2u) << "both waiting writes, once stored";
                EXPECT_EQ(heard.writes[0].first, "k") << "in the order they were written";
                EXPECT_EQ(std::get<std::string>(heard.writes[1].second), "changed");
            } else {
                EXPECT_TRUE(s.savingFails()) << "a file it could not read is not written over";
                EXPECT_TRUE(heard.writes.empty());
            }
        }
        EXPECT_FALSE(warnings.empty()) << "the log says progress cannot be saved";
        for (const auto& w : warnings) EXPECT_EQ(w.find("damaged"), std::string::npos) << w;
        SqliteStore again(file);
        EXPECT_EQ(again.getInt("k", -1), f.fileRead ? 11 : 1);
        EXPECT_EQ(again.getBytes("data"), f.fileRead ? "changed" : "player");
        // Back to the player's values for the next case.
        again.setInt("k", 1);
        again.setBytes("data", "player");
    }
}

TEST_F(StoreFaultTest, TheFileRemovedWhileOpenIsMadeAgainWithEveryValue) {
    std::string nested = dir / "profile/settings.db";
    {
        SqliteStore s(nested);
        s.setInt("rate", 1);
        s.setBytes("data", "coins");
        for (const auto& name : listDir(dir / "profile")) ::unlink((dir / ("profile/" + name)).c_str());
        ASSERT_EQ(::rmdir((dir / "profile").c_str()), 0);
        s.setInt("soundeffect", 0);
        EXPECT_FALSE(s.savingFails());
    }
    SqliteStore again(nested);
    EXPECT_EQ(again.getInt("rate", 0), 1) << "written before the folder went";
    EXPECT_EQ(again.getBytes("data"), "coins");
    EXPECT_EQ(again.getInt("soundeffect", 1), 0);
}

TEST_F(StoreFaultTest, AStoreInUseIsNeitherReadNorWrittenOver) {
    SqliteStore first(file);
    first.setInt("k", 5);
    {
        SqliteStore second(file);
        EXPECT_TRUE(second.savingFails());
        EXPECT_EQ(second.getInt("k", -1), -1) << "it could not read the file";
        second.setInt("k", 500);
        second.flush();
    }
    first.setInt("k", 6);
    EXPECT_FALSE(first.savingFails());
    EXPECT_EQ(first.movedAsideTo(), "");
}

TEST_F(StoreFaultTest, AMissingFolderGetsTheValuesOnceItCanBeMade) {
    std::string blocker = dir / "blocker";
    writeFile(blocker, "a plain file");
    std::string inside = blocker + "/settings.db";
    Heard heard;
    SqliteStore s(inside);
    s.setObserver(&heard);
    s.setInt("k", 3);
    EXPECT_TRUE(s.savingFails());
    EXPECT_FALSE(s.retrySaving());
    ::unlink(blocker.c_str());
    EXPECT_TRUE(s.retrySaving());
    ASSERT_EQ(heard.writes.size(), 1u);
    struct stat st {};
    EXPECT_EQ(::stat(inside.c_str(), &st), 0);
}

}  // namespace
}  // namespace gf::test
