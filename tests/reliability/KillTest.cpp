// Kill safety: the real program is killed with SIGKILL at random moments while its bot plays, and
// started again on the same settings file, over and over. After every kill the file must open as
// it is, hold both records at their exact sizes, keep the profile's invariants, and hold every
// write the game had been told was done.
//
// Which writes were acknowledged: the program runs with GF_STORE_WRITE_LOG_FD=3, so its store
// appends one line to the log after each write call has returned (see WriteLogStore). Every
// logged write must be in the file after the kill. The one write that may have been committed
// after the last line went out (the program was killed between the commit and its line) may
// also be there, so at most one key may hold a newer value than the log says.
//
// GF_KILLTEST_KILLS sets the number of kills (default 20, about half a minute); scripts/killtest
// runs the full count and prints the figures. GF_KILLTEST_SEED picks the random moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"
#include "tests/reliability/ProgramRun.h"
#include "tests/reliability/StoreFiles.h"
#include "tests/reliability/WriteLog.h"

namespace gf::test {
namespace {

using Clock = std::chrono::steady_clock;

// When in a run the program is killed.
enum class Moment {
    StartUp,     // while it starts (loading screen, menu): a random time after it was started
    Playing,     // a random time after the run's first write (a game has begun)
    LevelEnd,    // just after a level-end write (the level went up by one)
    CoinPayout,  // just after a coin of a level's payout landed (coins went up by exactly one)
};
const char* nameOf(Moment m) {
    switch (m) {
        case Moment::StartUp: return "start-up";
        case Moment::Playing: return "playing";
        case Moment::LevelEnd: return "level end";
        case Moment::CoinPayout: return "coin payout";
    }
    return "?";
}

struct Plan {
    const char* mode;
    Moment moment;
};

// The kills cycle through this list, so every count of ten or more covers each entry.
constexpr Plan kPlans[] = {
    {"classic", Moment::Playing},   {"survive", Moment::Playing}, {"casual", Moment::Playing},
    {"casual", Moment::LevelEnd},   {"casual", Moment::CoinPayout}, {"classic", Moment::Playing},
    {"survive", Moment::Playing},   {"casual", Moment::CoinPayout}, {"casual", Moment::LevelEnd},
    {"classic", Moment::StartUp},
};

struct Best {
    int casual = 0, classic = 0, survive = 0;
    void raise(const PlayerData& p) {
        casual = std::max(casual, p.casualMaxScore);
        classic = std::max(classic, p.classicMaxScore);
        survive = std::max(survive, p.surviveMaxScore);
    }
};

// What a profile record the game wrote must always satisfy.
void expectProfileInvariants(const PlayerData& p, const Best& best, const std::string& where) {
    EXPECT_GE(p.coins, 0) << where;
    EXPECT_GE(p.curLevel, 0) << where;
    EXPECT_EQ(p.initialized, 1) << where;
    EXPECT_GE(p.casualMaxScore, best.casual) << where << ": a best score fell";
    EXPECT_GE(p.classicMaxScore, best.classic) << where << ": a best score fell";
    EXPECT_GE(p.surviveMaxScore, best.survive) << where << ": a best score fell";
    for (int c : {p.itemCount1, p.itemCount2, p.itemCount3}) EXPECT_GE(c, 0) << where;
}

void expectCells(const std::string& mtdata, const std::string& where) {
    ASSERT_EQ(mtdata.size(), sizeof(SavedBoards)) << where;
    std::int32_t cells[sizeof(SavedBoards) / 4];
    std::memcpy(cells, mtdata.data(), sizeof cells);
    for (std::int32_t v : cells) {
        ASSERT_GE(v, -1) << where;
        ASSERT_LE(v, 5) << where;
    }
}

struct Figures {
    std::map<std::string, int> byMode;
    std::map<std::string, int> byMoment;
    int kills = 0;
    int inFlightFound = 0;  // kills after which the store held a write that had no line yet
    long checkedWrites = 0;
};

class KillTest : public ::testing::Test {
protected:
    KillTest() : dir("kill"), store(dir / "settings.db"), log(dir / "writes.log") {}

    // Starts the bot on the shared store; the write log goes to descriptor 3.
    std::unique_ptr<ProgramRun> start(const Plan& plan, unsigned seed, const std::string& errFile) {
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        ProgramRun::Setup s;
        s.args = {"--headless", "--bot", "1000000", "--mode", plan.mode, "--seed", std::to_string(seed),
                  "--store", store, "--date", "2025-03-14"};
        s.env = {"GF_STORE_WRITE_LOG_FD=3"};
        s.stderrFile = errFile;
        s.fd3 = fd;
        auto run = std::make_unique<ProgramRun>(s);
        ::close(fd);
        return run;
    }

    // Reads the new lines of the log, checking each profile the game wrote on the way.
    std::vector<LoggedWrite> follow() {
        std::string error;
        auto writes = reader.poll(error);
        EXPECT_EQ(error, "");
        for (const auto& w : writes) {
            if (w.key != "data") continue;
            const auto& bytes = std::get<std::string>(w.value);
            EXPECT_EQ(bytes.size(), sizeof(PlayerData)) << "a logged profile write";
            if (bytes.size() != sizeof(PlayerData)) continue;
            PlayerData p;
            std::memcpy(&p, bytes.data(), sizeof p);
            expectProfileInvariants(p, best, "a profile the game wrote");
            best.raise(p);
            previous = last;
            last = p;
            haveLast = true;
            ++profilesThisRun;
        }
        return writes;
    }

    // Waits for the moment of the plan; false when the program ended or the moment never came.
    bool waitForMoment(ProgramRun& run, const Plan& plan, std::mt19937& dice, std::string& why) {
        auto started = Clock::now();
        auto sleepFor = [&](double s) {
            auto until = Clock::now() + std::chrono::duration<double>(s);
            while (Clock::now() < until && run.running()) std::this_thread::sleep_for(std::chrono::microseconds(500));
        };
        if (plan.moment == Moment::StartUp) {
            sleepFor(std::uniform_real_distribution<double>(0.0, 0.4)(dice));
            return run.running() || (why = "the program ended by itself", false);
        }
        const long writesBefore = reader.writes();
        profilesThisRun = 0;
        while (Clock::now() - started < std::chrono::seconds(90)) {
            if (!run.running()) return why = "the program ended by itself", false;
            bool fired = false;
            for (const auto& w : follow()) {
                if (w.key != "data" || profilesThisRun < 2 || !haveLast) continue;
                if (plan.moment == Moment::LevelEnd && last.curLevel == previous.curLevel + 1) fired = true;
                if (plan.moment == Moment::CoinPayout && last.coins == previous.coins + 1) fired = true;
            }
            if (plan.moment == Moment::Playing && reader.writes() > writesBefore) {
                sleepFor(std::uniform_real_distribution<double>(0.0, 1.5)(dice));
                return run.running() || (why = "the program ended by itself", false);
            }
            if (fired) {
                // A few milliseconds more, so that the kill lands at different points of the sequence.
                sleepFor(std::uniform_real_distribution<double>(0.0, 0.004)(dice));
                return run.running() || (why = "the program ended by itself", false);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        why = std::string("the moment (") + nameOf(plan.moment) + ") never came within 90 s";
        return false;
    }

    // The file after a kill: it opens as it is, and holds what the log says.
    void checkStore(const std::string& where) {
        follow();
        std::vector<std::string> problems;
        setLogSink([&](LogPriority p, const std::string& tag, const std::string& message) {
            if (p >= LogPriority::Warn) problems.push_back(tag + ": " + message);
        });
        {
            SqliteStore s(store);
            setLogSink(nullptr);
            ASSERT_TRUE(problems.empty()) << where << ": " << problems.front();
            ASSERT_TRUE(s.isPersistent()) << where;
            ASSERT_EQ(s.movedAsideTo(), "") << where;
            int differing = 0;
            for (const auto& [key, value] : reader.last())
                if (!holds(s, key, value)) ++differing;
            EXPECT_LE(differing, 1) << where << ": acknowledged writes are missing";
            if (differing == 1) ++figures.inFlightFound;
            figures.checkedWrites = reader.writes();

            auto data = s.getBytes("data");
            auto mtdata = s.getBytes("mtdata");
            if (reader.last().count("data")) {
                ASSERT_TRUE(data) << where;
                ASSERT_TRUE(mtdata || !reader.last().count("mtdata")) << where;
            }
            if (data) {
                ASSERT_EQ(data->size(), sizeof(PlayerData)) << where;
                PlayerData p;
                std::memcpy(&p, data->data(), sizeof p);
                expectProfileInvariants(p, best, where + ", the stored profile");
            }
            if (mtdata) expectCells(*mtdata, where + ", the stored boards");
        }
        for (const auto& name : listDir(dir.path()))
            EXPECT_TRUE(name == "settings.db" || name == "settings.db-wal" || name == "settings.db-shm" ||
                        name == "writes.log" || name.rfind("run-", 0) == 0)
                << where << ": unexpected file " << name;
    }

    TempDir dir;
    std::string store, log;
    WriteLogReader reader{dir / "writes.log"};
    Best best;
    PlayerData last{}, previous{};
    bool haveLast = false;
    int profilesThisRun = 0;
    Figures figures;
};

TEST_F(KillTest, KilledAtRandomMomentsTheStoreKeepsEveryAcknowledgedWrite) {
    const long kills = envNumber("GF_KILLTEST_KILLS", 20);
    const long seed = envNumber("GF_KILLTEST_SEED", 1);
    std::mt19937 dice(static_cast<unsigned>(seed));
    auto began = Clock::now();
    for (long i = 0; i < kills; ++i) {
        const Plan& plan = kPlans[i % std::size(kPlans)];
        std::string where = "kill " + std::to_string(i + 1) + " (" + plan.mode + ", " + nameOf(plan.moment) + ")";
        SCOPED_TRACE(where);
        std::string errFile = dir / ("run-" + std::to_string(i) + ".err");
        auto run = start(plan, static_cast<unsigned>(seed * 100000 + i), errFile);
        ASSERT_TRUE(run->started());
        std::string why;
        bool atMoment = waitForMoment(*run, plan, dice, why);
        run->kill(SIGKILL);
        int code = run->wait(30);
        ASSERT_TRUE(atMoment) << where << ": " << why << " (exit " << code << ")\n" << readFile(errFile);
        ASSERT_EQ(code, 128 + SIGKILL) << readFile(errFile);
        std::string err = readFile(errFile);
        EXPECT_EQ(err.find("/SqliteStore:"), std::string::npos) << where << ": the store complained\n" << err;
        checkStore(where);
        if (HasFatalFailure()) return;
        ++figures.kills;
        ++figures.byMode[plan.mode];
        ++figures.byMoment[nameOf(plan.moment)];
    }

    // Last, a run that ends normally reads exactly the profile the file holds.
    ProgramRun::Setup s;
    s.args = {"--headless", "--script", "-", "--store", store, "--date", "2025-03-14"};
    s.stderrFile = dir / "run-final.err";
    ProgramRun run(s);
    ASSERT_TRUE(run.send("wait 1"));
    ASSERT_TRUE(run.send("state"));
    auto line = run.readLine(60);
    ASSERT_TRUE(line) << readFile(s.stderrFile);
    run.send("quit");
    run.closeInput();
    EXPECT_EQ(run.wait(60), 0) << readFile(s.stderrFile);
    auto state = nlohmann::json::parse(*line);
    auto stored = readRaw(store, "data");
    ASSERT_TRUE(stored && stored->type == RawValue::Blob && stored->bytes.size() == sizeof(PlayerData));
    PlayerData p;
    std::memcpy(&p, stored->bytes.data(), sizeof p);
    EXPECT_EQ(state["profile"]["jinBi"], p.coins);
    EXPECT_EQ(state["profile"]["curLevel"], p.curLevel);
    EXPECT_EQ(state["profile"]["classicMaxScore"], p.classicMaxScore);
    EXPECT_EQ(state["profile"]["itemCount1"], p.itemCount1);

    double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::string modes, moments;
    for (const auto& [m, n] : figures.byMode) modes += " " + m + " " + std::to_string(n);
    for (const auto& [m, n] : figures.byMoment) moments += " " + m + " " + std::to_string(n);
    std::printf("kill test: %d kills in %.1f s (seed %ld); by mode:%s; by moment:%s; %ld acknowledged writes checked, "
                "the write in flight was found stored after %d kills; final coins %d, level %d, best scores %d/%d/%d\n",
                figures.kills, seconds, seed, modes.c_str(), moments.c_str(), figures.checkedWrites,
                figures.inFlightFound, p.coins, p.curLevel, p.casualMaxScore, p.classicMaxScore, p.surviveMaxScore);
    RecordProperty("kills", figures.kills);
    RecordProperty("checkedWrites", static_cast<int>(figures.checkedWrites));
}

}  // namespace
}  // namespace gf::test
