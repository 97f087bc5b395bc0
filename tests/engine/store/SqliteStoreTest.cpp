// The SQLite settings store: values across reopening, kinds kept apart, durability of every
// acknowledged write when the process is killed, its sync to the journal before the write returns,
// and damaged files moved aside.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"

namespace gf {
namespace {

// A fresh folder per test, removed afterwards with everything in it.
class SqliteStoreTest : public ::testing::Test {
protected:
    SqliteStoreTest() {
        std::string tmpl = ::testing::TempDir() + "gf-store-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        root = ::mkdtemp(buf.data());
        file = root + "/settings.db";
    }
    ~SqliteStoreTest() override {
        setLogSink(nullptr);
        removeTree(root);
    }

    static void removeTree(const std::string& dir) {
        if (DIR* d = ::opendir(dir.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                std::string p = dir + "/" + name;
                struct stat st {};
                if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                    removeTree(p);
                else
                    ::unlink(p.c_str());
            }
            ::closedir(d);
        }
        ::rmdir(dir.c_str());
    }

    std::vector<std::string> filesIn(const std::string& dir) const {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string readAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Collects the warning lines of the log.
    std::vector<std::string> warnings;
    void catchWarnings() {
        setLogSink([this](LogPriority p, const std::string& tag, const std::string& m) {
            if (p >= LogPriority::Warn) warnings.push_back(tag + ": " + m);
        });
    }

    std::string root, file;
};

TEST_F(SqliteStoreTest, ValuesSurviveClosingAndReopening) {
    const std::string record("\x01\x00\xff\x7f" "abc\0def", 11);
    {
        SqliteStore s(file);
        EXPECT_TRUE(s.isPersistent());
        s.setInt("soundeffect", 0);
        s.setInt("awardyear", 2031);
        s.setInt("neg", -2147483647 - 1);
        s.setBytes("data", record);
        s.setBytes("empty", "");
        s.setInt("overwritten", 1);
        s.setInt("overwritten", 2);
        s.setBytes("data2", std::string(1744, '\xff'));
        s.flush();
        s.setInt("after-flush", 9);
    }
    SqliteStore s(file);
    EXPECT_EQ(s.getInt("soundeffect", 1), 0);
    EXPECT_EQ(s.getInt("awardyear", 0), 2031);
    EXPECT_EQ(s.getInt("neg", 0), -2147483647 - 1);
    EXPECT_EQ(s.getInt("overwritten", 0), 2);
    EXPECT_EQ(s.getInt("after-flush", 0), 9);
    EXPECT_EQ(s.getInt("absent", 77), 77);
    EXPECT_EQ(s.getBytes("data"), record);
    EXPECT_EQ(s.getBytes("empty"), std::string()) << "an empty value is present, not absent";
    EXPECT_EQ(s.getBytes("data2"), std::string(1744, '\xff'));
    EXPECT_EQ(s.getBytes("absent"), std::nullopt);
}

TEST_F(SqliteStoreTest, IntegersAndBytesDoNotReadAsEachOther) {
    SqliteStore s(file);
    s.setBytes("bytes", "12");
    s.setInt("number", 12);
    EXPECT_EQ(s.getInt("bytes", -1), -1);
    EXPECT_EQ(s.getBytes("number"), std::nullopt);
    s.setInt("bytes", 3);  // a key can change its kind
    EXPECT_EQ(s.getInt("bytes", -1), 3);
    EXPECT_EQ(s.getBytes("bytes"), std::nullopt);
}

TEST_F(SqliteStoreTest, KeysAreDataNeverSql) {
    const std::string nasty = "x'); DROP TABLE settings; --";
    {
        SqliteStore s(file);
        s.setInt(nasty, 5);
        s.setBytes("quote'\"", "v");
    }
    SqliteStore s(file);
    EXPECT_EQ(s.getInt(nasty, 0), 5);
    EXPECT_EQ(s.getBytes("quote'\""), "v");
}

TEST_F(SqliteStoreTest, FileIsPrivateInAPrivateFolderAndUsesTheWriteAheadJournal) {
    std::string nested = root + "/a/b/settings.db";
    SqliteStore s(nested);
    s.setInt("k", 1);
    struct stat st {};
    ASSERT_EQ(::stat(nested.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const std::string& dir : {root + "/a", root + "/a/b"}) {
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
    ASSERT_EQ(::stat((nested + "-wal").c_str(), &st), 0) << "the journal is a write-ahead log";
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // flush moves the journal into the main file.
    s.flush();
    ASSERT_EQ(::stat((nested + "-wal").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(SqliteStoreTest, DefaultPathFollowsXdgDataHomeElseHome) {
    struct Env {
        const char* name;
        std::string saved;
        bool had;
    };
    Env env[] = {{"XDG_DATA_HOME", "", false}, {"HOME", "", false}};
    for (Env& e : env)
        if (const char* v = std::getenv(e.name)) e.saved = v, e.had = true;

    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    ::setenv("HOME", "/home/p", 1);
    EXPECT_EQ(SqliteStore::defaultPath(), "/x/data/glimmerfold/settings.db");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(SqliteStore::defaultPath(), "/home/p/.local/share/glimmerfold/settings.db");
    ::setenv("XDG_DATA_HOME", "relative/dir", 1);
    EXPECT_EQ(SqliteStore::defaultPath(), "/home/p/.local/share/glimmerfold/settings.db")
        << "a relative XDG_DATA_HOME is ignored";

    for (Env& e : env) {
        if (e.had)
            ::setenv(e.name, e.saved.c_str(), 1);
        else
            ::unsetenv(e.name);
    }
}

// The child writes a stream of values and acknowledges each through the pipe after the call
// returned; it is killed at some point of the stream.
[[noreturn]] void writeForever(const std::string& file, const std::string& prefix, int ackFd) {
    SqliteStore s(file);
    for (int i = 0; i < 1000000; ++i) {
        s.setInt(prefix + std::to_string(i), i);
        s.setBytes(prefix + "b" + std::to_string(i), std::string(static_cast<std::size_t>(60 + i % 50), static_cast<char>(i)));
        if (::write(ackFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) break;
    }
    ::_exit(0);
}

// While it lives, the files SQLite opens go through a copy of its default file system that
// counts the syncs asked of write-ahead journals, the one step that takes a commit past a power
// cut (a killed process loses nothing without it, so the kill test cannot tell).
class JournalSyncCounter {
public:
    JournalSyncCounter() {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "gf-journal-syncs";
        vfs_.pNext = nullptr;
        vfs_.xOpen = open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~JournalSyncCounter() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
    }
    JournalSyncCounter(const JournalSyncCounter&) = delete;
    JournalSyncCounter& operator=(const JournalSyncCounter&) = delete;
    int syncs() const { return syncs_; }

private:
    static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        const int rc = base_->xOpen(base_, name, f, flags, outFlags);
        if (rc == SQLITE_OK && (flags & SQLITE_OPEN_WAL) && f->pMethods) {
            if (!baseMethods_) {
                baseMethods_ = f->pMethods;
                methods_ = *f->pMethods;
                methods_.xSync = sync;
            }
            if (f->pMethods == baseMethods_) f->pMethods = &methods_;
        }
        return rc;
    }
    static int sync(sqlite3_file* f, int flags) {
        ++syncs_;
        return baseMethods_->xSync(f, flags);
    }
    static inline sqlite3_vfs* base_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline const sqlite3_io_methods* baseMethods_ = nullptr;
    static inline sqlite3_io_methods methods_{};
    static inline int syncs_ = 0;
};

TEST_F(SqliteStoreTest, EveryWriteIsSyncedToTheJournalBeforeItReturns) {
    JournalSyncCounter counter;
    SqliteStore s(file);
    ASSERT_TRUE(s.isPersistent());
    for (int i = 0; i < 4; ++i) {
        const int before = counter.syncs();
        if (i % 2)
            s.setBytes("data", std::string(static_cast<std::size_t>(i), 'x'));
        else
            s.setInt("soundeffect", i);
        EXPECT_GT(counter.syncs(), before) << "write " << i;
    }
}

TEST_F(SqliteStoreTest, KilledWriterNeverLosesAnAcknowledgedWrite) {
    const int killAfter[] = {1, 9, 40, 120};
    for (std::size_t round = 0; round < std::size(killAfter); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string prefix = "r" + std::to_string(round) + "-";
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            writeForever(file, prefix, fds[1]);
        }
        ::close(fds[1]);
        int acked = -1, got = 0, value = 0;
        while (got < killAfter[round] && ::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            acked = value;
            ++got;
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // Acknowledgements already in the pipe count too.
        while (::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) acked = value;
        ::close(fds[0]);
        ASSERT_GE(acked, killAfter[round] - 1);

        catchWarnings();
        SqliteStore s(file);
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        EXPECT_EQ(s.movedAsideTo(), "");
        for (int i = 0; i <= acked; ++i) {
            ASSERT_EQ(s.getInt(prefix + std::to_string(i), -1), i) << "write " << i << " of " << acked;
            ASSERT_EQ(s.getBytes(prefix + "b" + std::to_string(i)),
                      std::string(static_cast<std::size_t>(60 + i % 50), static_cast<char>(i)));
        }
        // Earlier rounds are still all there.
        for (std::size_t r = 0; r < round; ++r)
            EXPECT_EQ(s.getInt("r" + std::to_string(r) + "-0", -1), 0);
        setLogSink(nullptr);
    }
}

struct Damage {
    const char* name;
    void (*apply)(const std::string& file, const std::string& original);
};

const Damage kDamages[] = {
    {"truncated", [](const std::string& f, const std::string& original) {
         std::ofstream(f, std::ios::binary | std::ios::trunc) << original.substr(0, original.size() / 2 + 7);
     }},
    {"header only", [](const std::string& f, const std::string& original) {
         std::ofstream(f, std::ios::binary | std::ios::trunc) << original.substr(0, 60);
     }},
    {"garbage", [](const std::string& f, const std::string&) {
         std::string junk(8192, '\0');
         for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919u) >> 3);
         std::ofstream(f, std::ios::binary | std::ios::trunc) << junk;
     }},
    {"page scribbled", [](const std::string& f, const std::string& original) {
         std::string bad = original;
         for (std::size_t i = 4096 + 8; i < 4096 + 2000 && i < bad.size(); ++i) bad[i] = '\xa5';
         std::ofstream(f, std::ios::binary | std::ios::trunc) << bad;
     }},
};

TEST_F(SqliteStoreTest, DamagedFileIsMovedAsideWithOneWarningAndAFreshStoreStarts) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        removeTree(root);
        ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
        {
            SqliteStore s(file);
            for (int i = 0; i < 300; ++i) s.setBytes("key" + std::to_string(i), std::string(200, 'v'));
        }
        std::string original = readAll(file);
        ASSERT_GT(original.size(), 8192u);
        damage.apply(file, original);
        std::string damaged = readAll(file);
        std::ofstream(file + "-wal", std::ios::binary) << "not a journal";

        catchWarnings();
        {
            SqliteStore s(file);
            EXPECT_TRUE(s.isPersistent());
            ASSERT_FALSE(s.movedAsideTo().empty());
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(s.movedAsideTo()), std::string::npos) << warnings[0];
            EXPECT_EQ(readAll(s.movedAsideTo()), damaged) << "the damaged file is kept as it was";
            EXPECT_EQ(readAll(s.movedAsideTo() + "-wal"), "not a journal") << "its journal goes with it";
            std::string name = s.movedAsideTo().substr(root.size() + 1);
            EXPECT_EQ(name.rfind("settings.db.damaged-", 0), 0u) << name;
            EXPECT_EQ(name.size(), std::string("settings.db.damaged-20261223-052233").size()) << name;
            EXPECT_EQ(s.getBytes("key1"), std::nullopt) << "a fresh store";
            s.setInt("fresh", 1);
        }
        setLogSink(nullptr);
        warnings.clear();
        catchWarnings();
        SqliteStore again(file);
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(again.getInt("fresh", 0), 1);
        setLogSink(nullptr);
        warnings.clear();
    }
}

TEST_F(SqliteStoreTest, ADatabaseWhoseTableIsNotOursGoesAsideAsItWasFound) {
    // Sound, in the old journal mode, with a settings table of other columns (the fuzzer's find:
    // switching the journal first rewrote its header before it went aside).
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE settings (a, b); INSERT INTO settings VALUES (1, 2)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const std::string found = readAll(file);
    catchWarnings();
    SqliteStore s(file);
    ASSERT_FALSE(s.movedAsideTo().empty());
    EXPECT_EQ(readAll(s.movedAsideTo()), found);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(s.isPersistent());
}

TEST_F(SqliteStoreTest, EmptyFileIsAFreshStoreNotDamage) {
    std::ofstream(file, std::ios::binary).flush();
    catchWarnings();
    SqliteStore s(file);
    EXPECT_TRUE(warnings.empty());
    s.setInt("k", 4);
    EXPECT_EQ(s.getInt("k", 0), 4);
}

TEST_F(SqliteStoreTest, UnmakeableFileKeepsValuesForTheSession) {
    std::string blocker = root + "/notafolder";
    std::ofstream(blocker) << "x";
    catchWarnings();
    SqliteStore s(blocker + "/settings.db");
    EXPECT_FALSE(s.isPersistent());
    ASSERT_EQ(warnings.size(), 1u);
    s.setInt("k", 3);
    EXPECT_EQ(s.getInt("k", 0), 3);
    s.flush();
}

}  // namespace
}  // namespace gf
