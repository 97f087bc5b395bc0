// The game's side of the online leaderboards: a finished classic game goes to the score service
// when the player has chosen a name (opting in), through an outbox in the settings store, so that
// a game finished offline waits and goes when the service answers again; each submission carries
// an idempotency key of its own, so that one sent again after a lost answer counts once. The
// service's answer gives the game's rank. The boards (a deal's top ten) are read the same way.
// Store keys: "scoresname" (the player's name; none: not taking part), "scoresurl" (the service,
// e.g. "http://127.0.0.1:8090"), "scoresoutbox" (a JSON list of the submissions still to send).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What a request to the service brought back: the HTTP status and body, or status -1 when no
// answer came (offline, refused connection, time out).
struct ScoreAnswer {
    int status = -1;
    std::string body;
};

// How requests reach the service: the window's HTTP client on a thread of its own, the page's
// fetch(). Answers are handed back through poll(), on the game's thread.
class ScoreTransport {
public:
    using Done = std::function<void(const ScoreAnswer&)>;
    virtual ~ScoreTransport() = default;
    // `method` "GET" or "POST"; `url` the whole address; `body` JSON (POST only).
    virtual void send(const std::string& method, const std::string& url, const std::string& body, Done done) = 0;
    // Calls `done` of each request answered since the last poll.
    virtual void poll() = 0;
};

struct OnlineScore {
    long rank = 0;
    std::string name;
    long score = 0;
};

class ScoreClient {
public:
    // The platform's transport (not owned); none: the game is offline.
    static void setTransport(ScoreTransport* transport);
    static bool hasTransport();

    static std::string playerName();
    static void setPlayerName(const std::string& name);  // empty: no longer taking part
    static std::string serviceUrl();
    static void setServiceUrl(const std::string& url);

    // A finished classic game of `dealId` with its taps [row, col] from the deal: queued in the
    // outbox when the player takes part, then sent. Returns whether it was queued.
    static bool submit(const std::string& dealId, const std::vector<std::pair<int, int>>& taps);
    // Sends the oldest submission waiting, unless one is on its way. An answer takes it out of
    // the outbox (a rank, or a refusal, 400/409/413: it would be refused again); no answer, a
    // busy service (429, 5xx) or none at that address (404) leave it for the next try. At most
    // 100 wait; past that the oldest goes.
    static void flush();
    // Delivers the transport's answers (every frame a screen that waits for one is up).
    static void poll();
    static int waiting();  // submissions in the outbox

    // The rank the service gave the last game sent from this run, with its deal id.
    struct Ranked {
        std::string deal;
        long score = 0, rank = 0;
    };
    static std::optional<Ranked> lastRanked();
    // What the service last said when it refused a submission (one line), for the log.
    static std::string lastRefusal();

    // A board: the best `limit` scores of `dealId`; `done` gets them, or nullopt without an answer.
    static void fetchBoard(const std::string& dealId, int limit, std::function<void(std::optional<std::vector<OnlineScore>>)> done);

    // Tests: forgets what a run keeps in memory.
    static void resetForTests();
};
