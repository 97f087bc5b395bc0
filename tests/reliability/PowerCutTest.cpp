// Power cuts: the real program plays (its bot, in the three modes in turn) on the fault layer,
// which cuts the power after a chosen number of file operations: every write not yet synced is
// dropped, or its sectors are scrambled, or each sector meets one of the two fates or survives,
// and the program ends there. Each run's two games are first rehearsed on a copy of the files,
// which counts their file operations (the start-up with its recovery of the last cut, play, level
// ends with their coin payouts, checkpoints) and logs their writes; the cut point is a seeded
// random choice among those operations. After the cut, a copy of the files as the cut left them
// must open with SQLite, pass `PRAGMA integrity_check`, open in the game's store without being
// taken for damaged, and hold exactly what was acknowledged before the cut — or that and the one
// write in flight (the rehearsal's next write), committed when the power went but not yet logged.
// The next run starts on the files as the cut left them, so it also recovers from the cut.
//
// GF_POWERCUT_RUNS sets the number of runs (default 24); scripts/powercut runs the full count
// and prints the figures. GF_POWERCUT_SEED picks the cut points.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"
#include "tests/reliability/ProgramRun.h"
#include "tests/reliability/StoreFiles.h"
#include "tests/reliability/WriteLog.h"
#include "tests/reliability/faultvfs/FaultVfs.h"

namespace gf::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kModes[] = {"casual", "classic", "survive"};
constexpr const char* kScrambles[] = {"drop", "garbage", "mixed"};
constexpr const char* kDate = "2025-03-14";

// Every row `PRAGMA integrity_check` answers ("ok" alone for a sound file).
std::string integrityOf(const std::string& file) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        out = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) {
        out = std::string("cannot check: ") + sqlite3_errmsg(db);
    } else {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!out.empty()) out += "; ";
            out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        if (rc != SQLITE_DONE) out += std::string(" (check stopped: ") + sqlite3_errmsg(db) + ")";
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return out;
}

class PowerCutTest : public ::testing::Test {
protected:
    PowerCutTest() : dir("powercut") {}

    std::vector<std::string> layerEnv(const std::string& words) const {
        std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
        if (const char* a = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + a;
        return {std::string("LD_PRELOAD=") + GF_FAULTVFS_LIBRARY,
                "GF_FAULT_VFS=" + words + " under=" + dir.path() + "/", asan, "GF_STORE_WRITE_LOG_FD=3"};
    }

    // Runs the bot on `file` with the layer's words; the exit status.
    int runBot(const std::string& mode, long seed, const std::string& file, const std::string& words,
               const std::string& log, const std::string& errFile, long games) {
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        ProgramRun::Setup s;
        s.args = {"--headless", "--bot", std::to_string(games), "--mode", mode, "--seed", std::to_string(seed),
                  "--store", file, "--date", kDate};
        s.env = layerEnv(words);
        s.stderrFile = errFile;
        s.fd3 = fd;
        ProgramRun run(s);
        ::close(fd);
        EXPECT_TRUE(run.started());
        return run.wait(300);
    }

    // The run's two games played first on a copy of the files, counting their file operations
    // (the same games on the same files make the same operations, so the cut lands within the
    // run) and logging their writes (the cut run makes the same writes, in the same order, up to
    // its cut: the write after its last line is the one in flight).
    struct Rehearsal {
        long operations = 0;
        std::vector<LoggedWrite> writes;
    };
    Rehearsal rehearse(const std::string& mode, long gameSeed, const std::string& store) {
        const std::string copy = dir / "count.db", counted = dir / "count.txt", log = dir / "count.log";
        copyStoreFiles(store, copy);
        ::unlink(log.c_str());
        int code = runBot(mode, gameSeed, copy, "count=" + counted, log, dir / "count.err", 2);
        EXPECT_EQ(code, 0) << readFile(dir / "count.err");
        Rehearsal r;
        r.operations = std::strtol(readFile(counted).c_str(), nullptr, 10);
        std::string error;
        r.writes = WriteLogReader(log).poll(error);
        EXPECT_EQ(error, "");
        return r;
    }

    // The file and its journal as they are (no shared-memory file: the game keeps none).
    static void copyStoreFiles(const std::string& from, const std::string& to) {
        for (const char* side : {"", "-wal", "-shm"}) {
            ::unlink((to + side).c_str());
            if (std::string(side) != "-shm" && ::access((from + side).c_str(), F_OK) == 0)
                writeFile(to + side, readFile(from + side));
        }
    }

    TempDir dir;
};

TEST_F(PowerCutTest, EveryAcknowledgedWriteSurvivesAPowerCutAndTheFilePassesItsCheck) {
    const long runs = envNumber("GF_POWERCUT_RUNS", 24);
    const long seed = envNumber("GF_POWERCUT_SEED", 1);
    std::mt19937 dice(static_cast<unsigned>(seed));
    auto began = Clock::now();

    const std::string store = dir / "settings.db", log = dir / "writes.log";
    WriteLogReader reader(log);
    std::map<std::string, int> byMode, byScramble;
    std::vector<long> cuts;
    // What the file holds under each key written so far, as the last check found it.
    std::map<std::string, StoredValue> baseline;
    long checked = 0, inFlight = 0, lost = 0;
    std::vector<long> operationsSeen;
    for (long i = 0; i < runs; ++i) {
        const std::string mode = kModes[i % 3];
        const std::string scramble = kScrambles[(i / 3) % 3];
        const long gameSeed = seed * 1000 + i;
        const Rehearsal rehearsal = rehearse(mode, gameSeed, store);
        ASSERT_GT(rehearsal.operations, 20) << mode;
        const long cut = std::uniform_int_distribution<long>(1, rehearsal.operations)(dice);
        const unsigned scrambleSeed = static_cast<unsigned>(dice());
        std::string where = "run " + std::to_string(i + 1) + " (" + mode + ", cut at operation " + std::to_string(cut) +
                            ", " + scramble + ")";
        SCOPED_TRACE(where);
        std::string errFile = dir / ("run-" + std::to_string(i) + ".err");
        int code = runBot(mode, gameSeed, store,
                          "cut=" + std::to_string(cut) + " seed=" + std::to_string(scrambleSeed) + " scramble=" + scramble,
                          log, errFile, 2);
        ASSERT_EQ(code, faultvfs::kCutExitStatus) << where << ": the cut never came\n" << readFile(errFile);
        operationsSeen.push_back(rehearsal.operations);
        std::string err = readFile(errFile);
        EXPECT_EQ(err.find("damaged"), std::string::npos) << where << "\n" << err;
        std::string error;
        const std::vector<LoggedWrite> acknowledged = reader.poll(error);
        ASSERT_EQ(error, "");
        ASSERT_LE(acknowledged.size(), rehearsal.writes.size()) << where;
        for (std::size_t w = 0; w < acknowledged.size(); ++w)
            ASSERT_TRUE(acknowledged[w].key == rehearsal.writes[w].key && acknowledged[w].value == rehearsal.writes[w].value)
                << where << ": write " << w << " differs from the rehearsal's";

        // Before the cut: everything acknowledged. With the write in flight: that one as well.
        std::map<std::string, StoredValue> before = baseline;
        for (const auto& w : acknowledged) before[w.key] = w.value;
        std::map<std::string, StoredValue> withNext = before;
        if (acknowledged.size() < rehearsal.writes.size())
            withNext[rehearsal.writes[acknowledged.size()].key] = rehearsal.writes[acknowledged.size()].value;

        // A copy of the files as the cut left them is checked; the next run starts on the originals.
        const std::string copy = dir / "check.db";
        copyStoreFiles(store, copy);
        EXPECT_EQ(integrityOf(copy), "ok") << where;
        std::vector<std::string> warnings;
        setLogSink([&](LogPriority p, const std::string& tag, const std::string& m) {
            if (p >= LogPriority::Warn) warnings.push_back(tag + ": " + m);
        });
        {
            SqliteStore s(copy);
            setLogSink(nullptr);
            ASSERT_TRUE(warnings.empty()) << where << ": " << warnings.front();
            auto holdsAll = [&s](const std::map<std::string, StoredValue>& expected) {
                for (const auto& [key, value] : expected)
                    if (!holds(s, key, value)) return false;
                return true;
            };
            if (holdsAll(before)) {
                baseline = before;
            } else if (holdsAll(withNext)) {
                baseline = withNext;
                ++inFlight;
            } else {
                int missing = 0;
                std::string which;
                for (const auto& [key, value] : before)
                    if (!holds(s, key, value) && !(withNext.count(key) && holds(s, key, withNext[key]))) {
                        ++missing;
                        auto stored = storedAs(value, s, key);
                        which += " " + key + (stored ? " (holds another value)" : " (absent)");
                    }
                lost += missing;
                ADD_FAILURE() << where << ": " << missing << " acknowledged writes are missing:" << which << "; "
                              << acknowledged.size() << " writes acknowledged in this run";
                for (const auto& [key, value] : before)
                    if (auto stored = storedAs(value, s, key)) baseline[key] = *stored;
            }
            checked += static_cast<long>(before.size());
        }
        ++byMode[mode];
        ++byScramble[scramble];
        cuts.push_back(cut);
        if (HasFatalFailure()) return;
    }

    std::sort(cuts.begin(), cuts.end());
    std::sort(operationsSeen.begin(), operationsSeen.end());
    double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::string modes, scrambles;
    for (const auto& [m, n] : byMode) modes += " " + m + " " + std::to_string(n);
    for (const auto& [m, n] : byScramble) scrambles += " " + m + " " + std::to_string(n);
    std::printf("power cut: %ld runs in %.1f s (seed %ld); by mode:%s; by fate of unsynced sectors:%s; cut at "
                "operation %ld..%ld (median %ld) of runs of %ld..%ld operations; %ld writes acknowledged in all "
                "(%ld key checks after the cuts), the write in flight found stored after %ld cuts, acknowledged "
                "writes lost: %ld\n",
                runs, seconds, seed, modes.c_str(), scrambles.c_str(), cuts.front(), cuts.back(), cuts[cuts.size() / 2],
                operationsSeen.front(), operationsSeen.back(), reader.writes(), checked, inFlight, lost);
    RecordProperty("runs", static_cast<int>(runs));
    RecordProperty("lost", static_cast<int>(lost));
}

}  // namespace
}  // namespace gf::test
