// The score service's HTTP side: the routes, the limits and the request log, on cpp-httplib.
//   POST /api/v1/scores   a finished game → {"score", "rank"}: the server's own replay scores it
//   GET  /api/v1/scores   ?mode=classic&deal=ID&limit=K → {"scores": [{"rank", "name", "score", "at"}]}
//   GET  /api/v1/daily    today's deal (UTC)
//   GET  /api/v1/health   whether the service and its store answer
// Every answer is JSON; every refusal is {"error": "one line"}.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "server/RateLimiter.h"
#include "server/ScoreStore.h"

namespace httplib {
class Server;
}

namespace gf::scores {

struct ServiceLimits {
    int threads = 8;             // requests served at once (each connection holds one while open)
    int queuedConnections = 64;  // connections waiting for a thread; past these a connection is told 503
    int timeoutSeconds = 5;      // the longest wait for a client's next bytes, or to send it ours
    double requestsPerMinute = 120;  // per client address; 0 for no limit
    double burst = 40;
};

class ScoreService {
public:
    // The log takes one line per request (`log` may be null for none).
    ScoreService(std::unique_ptr<ScoreStore> store, ServiceLimits limits, std::FILE* log);
    ~ScoreService();

    // Binds `host`:`port` (port 0 for any free one); returns the port, or -1 when it cannot.
    int bind(const std::string& host, int port);
    // Serves until stop(); requests in progress are answered before it returns.
    bool run();
    // Safe from any thread.
    void stop();

    ScoreStore& store() { return *store_; }

private:
    class HttpServer;
    void addRoutes();
    std::unique_ptr<ScoreStore> store_;
    ServiceLimits limits_;
    std::FILE* log_;
    RateLimiter limiter_;
    std::unique_ptr<HttpServer> server_;
};

// Today's day number (days since 1970-01-01) by the UTC clock.
std::int64_t todayUtc();
// The current UTC time as "2027-01-02T10:00:00Z".
std::string nowUtcText();

}  // namespace gf::scores
