// glimmerfold-scores: the leaderboard service. It replays every submitted game and ranks the
// score it computed itself.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "server/ScoreService.h"

namespace {

const char* kUsage =
    "usage: glimmerfold-scores [--host H] [--port P] [--db FILE | --db postgresql://...]\n"
    "  --host H            the address to listen on (default 127.0.0.1: this machine only)\n"
    "  --port P            the port (default 8090; 0 takes a free one)\n"
    "  --db FILE           the SQLite file of the scores (default $XDG_DATA_HOME/glimmerfold-scores/scores.db)\n"
    "  --db postgresql://USER@HOST:PORT/DATABASE   keep the scores in PostgreSQL instead\n"
    "  --threads N         requests served at once (default 8)\n"
    "  --rate N            requests a minute from one address before it is told 429 (default 120; 0 for no limit)\n"
    "  --quiet             no line per request on standard error\n"
    "On start it prints \"listening on http://HOST:PORT\" on standard output. SIGTERM or SIGINT stops it\n"
    "after the requests in progress are answered.\n";

bool readInt(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < low || value > high) return false;
    out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", db;
    long port = 8090, threads = 8, rate = 120;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        auto bad = [&](const char* what) {
            std::fprintf(stderr, "glimmerfold-scores: %s %s\n%s", arg.c_str(), what, kUsage);
            return 2;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (!hasValue && (arg == "--host" || arg == "--port" || arg == "--db" || arg == "--threads" || arg == "--rate")) {
            return bad("needs a value");
        } else if (arg == "--host") {
            host = argv[++i];
        } else if (arg == "--port") {
            if (!readInt(argv[++i], 0, 65535, port)) return bad("takes a port from 0 to 65535");
        } else if (arg == "--db") {
            db = argv[++i];
            if (db.empty()) return bad("takes a file or a postgresql:// URL");
        } else if (arg == "--threads") {
            if (!readInt(argv[++i], 1, 256, threads)) return bad("takes a number from 1 to 256");
        } else if (arg == "--rate") {
            if (!readInt(argv[++i], 0, 1000000, rate)) return bad("takes a number from 0 to 1000000");
        } else {
            std::fprintf(stderr, "glimmerfold-scores: unknown argument %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    if (db.empty()) db = gf::scores::defaultStorePath();

    // The stop signals are taken by one thread of their own (sigwait), not by a handler, so that
    // stopping runs as ordinary code; every thread started from here on inherits the block.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that goes away mid-answer is an error on that socket, not the end of the service.
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<gf::scores::ScoreStore> store;
    try {
        store = gf::scores::openScoreStore(db, static_cast<int>(threads));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "glimmerfold-scores: %s\n", error.what());
        return 1;
    }
    gf::scores::ServiceLimits limits;
    limits.threads = static_cast<int>(threads);
    limits.requestsPerMinute = static_cast<double>(rate);
    limits.burst = rate > 0 ? std::max(10.0, static_cast<double>(rate) / 3) : 0;
    std::setvbuf(stderr, nullptr, _IOLBF, 0);
    gf::scores::ScoreService service(std::move(store), limits, quiet ? nullptr : stderr);
    const int bound = service.bind(host, static_cast<int>(port));
    if (bound < 0) {
        std::fprintf(stderr, "glimmerfold-scores: cannot listen on %s:%ld: %s\n", host.c_str(), port, std::strerror(errno));
        return 1;
    }
    std::printf("listening on http://%s:%d (%s store)\n", host.c_str(), bound, service.store().kind());
    std::fflush(stdout);

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (signal != 0) service.stop();
    });
    const bool served = service.run();
    // run() also ends when listening fails; the stopper is then woken by a signal of our own.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    std::fprintf(stderr, "glimmerfold-scores: stopped\n");
    return served ? 0 : 1;
}
