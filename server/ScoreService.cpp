// The score service's routes.
#include "server/ScoreService.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "rules/DealId.h"
#include "server/GameReplay.h"
#include "server/Submission.h"

namespace gf::scores {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Set on the thread that answers connections beyond the queue: every request there is told 503.
thread_local bool tTurningAway = false;
// When the request on this thread reached the routes (for the log's time).
thread_local std::optional<Clock::time_point> tStarted;

// The connections' worker threads, with a bounded queue. A connection that finds the queue full
// is handed to one more thread, which answers its requests with 503 at once, so that a flood of
// connections neither grows the queue without end nor holds up the clients already waiting.
class BoundedPool final : public httplib::TaskQueue {
public:
    BoundedPool(int threads, int queued) : most_(static_cast<std::size_t>(std::max(0, queued))) {
        for (int i = 0; i < std::max(1, threads); ++i) workers_.emplace_back([this] { work(jobs_, false); });
        workers_.emplace_back([this] { work(turnedAway_, true); });
    }
    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard lock(mutex_);
            (jobs_.size() < most_ ? jobs_ : turnedAway_).push_back(std::move(fn));
        }
        ready_.notify_all();
    }
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

private:
    void work(std::deque<std::function<void()>>& queue, bool turningAway) {
        tTurningAway = turningAway;
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return stopping_ || !queue.empty(); });
                if (queue.empty()) return;  // stopping, and every queued connection served
                job = std::move(queue.front());
                queue.pop_front();
            }
            job();
        }
    }
    std::size_t most_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_, turnedAway_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

// cpp-httplib's server, with the one thing it keeps to itself that the service needs: its
// listening socket, to give it a longer queue of connections than the library's five.
class ScoreService::HttpServer : public httplib::Server {
public:
    void widenBacklog() {
        if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
    }
};

namespace {

void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& why) { answer(res, status, json{{"error", why}}); }

// A reply of a first submission and of its repeats: the score and where it stands now.
json scoreReply(ScoreStore& store, const StoredScore& stored) {
    return json{{"score", stored.score.score}, {"rank", store.rankOf(stored)}, {"deal", stored.score.deal}};
}

void postScore(ScoreStore& store, const httplib::Request& req, httplib::Response& res) {
    SubmissionParse parsed = parseSubmission(req.body);
    if (!parsed.submission) return refuse(res, 400, parsed.error);
    const Submission& submission = *parsed.submission;
    const ReplayResult replay = replayClassicGame(submission.deal, submission.moves);
    if (!replay.finished) return refuse(res, 400, replay.error);

    NewScore score{submission.id, submission.mode, submission.deal.text(), submission.name, replay.score,
                   submission.movesText(), nowUtcText()};
    const auto [stored, fresh] = store.add(score);
    if (!fresh) {
        const NewScore& first = stored.score;
        if (first.mode != score.mode || first.deal != score.deal || first.name != score.name || first.moves != score.moves) {
            return refuse(res, 409, "the id \"" + submission.id + "\" was sent before with another game");
        }
    }
    answer(res, 200, scoreReply(store, stored));
}

void getScores(ScoreStore& store, const httplib::Request& req, httplib::Response& res) {
    const std::string mode = req.has_param("mode") ? req.get_param_value("mode") : "classic";
    if (mode != "classic") return refuse(res, 400, "\"mode\" is not a ranked mode (\"classic\")");
    if (!req.has_param("deal")) return refuse(res, 400, "\"deal\" is missing");
    const rules::DealIdParse deal = parseDealField(req.get_param_value("deal"));
    if (!deal.id) return refuse(res, 400, deal.error);
    long limit = 10;
    if (req.has_param("limit")) {
        const std::string text = req.get_param_value("limit");
        if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
            return refuse(res, 400, "\"limit\" is not a number from 1 to 100");
        }
        limit = std::stol(text);
        if (limit < 1 || limit > 100) return refuse(res, 400, "\"limit\" is not a number from 1 to 100");
    }
    json scores = json::array();
    for (const RankedScore& entry : store.top(mode, deal.id->text(), static_cast<int>(limit))) {
        scores.push_back(json{{"rank", entry.rank}, {"name", entry.name}, {"score", entry.score}, {"at", entry.at}});
    }
    answer(res, 200, json{{"mode", mode}, {"deal", deal.id->text()}, {"scores", scores}});
}

}  // namespace

std::int64_t todayUtc() {
    using namespace std::chrono;
    return floor<days>(system_clock::now()).time_since_epoch().count();
}

std::string nowUtcText() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%sT%02d:%02d:%02dZ", rules::civilDateText(day.time_since_epoch().count()).c_str(),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

ScoreService::ScoreService(std::unique_ptr<ScoreStore> store, ServiceLimits limits, std::FILE* log)
    : store_(std::move(store)), limits_(limits), log_(log), limiter_(limits.requestsPerMinute, limits.burst),
      server_(std::make_unique<HttpServer>()) {
    server_->new_task_queue = [limits] { return new BoundedPool(limits.threads, limits.queuedConnections); };
    server_->set_payload_max_length(kMaxBodyBytes);
    server_->set_read_timeout(limits.timeoutSeconds, 0);
    server_->set_write_timeout(limits.timeoutSeconds, 0);
    server_->set_keep_alive_timeout(2);
    server_->set_keep_alive_max_count(100);
    addRoutes();
}

ScoreService::~ScoreService() = default;

void ScoreService::addRoutes() {
    httplib::Server& server = *server_;
    ScoreStore& store = *store_;

    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        tStarted = Clock::now();
        if (tTurningAway) {
            res.set_header("Connection", "close");
            res.set_header("Retry-After", "1");
            refuse(res, 503, "the service is busy; try again shortly");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!limiter_.allow(req.remote_addr)) {
            res.set_header("Retry-After", "5");
            refuse(res, 429, "too many requests from this address; try again shortly");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Any page may read the boards and send games (the game's page is often served from another
    // origin than the service): the API takes no cookies and no credentials, so allowing every
    // origin gives a page nothing a plain client does not have.
    server.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
    server.Options(R"(/api/v1/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.set_header("Access-Control-Max-Age", "86400");
        res.status = 204;
    });

    server.Get("/api/v1/health", [&store](const httplib::Request&, httplib::Response& res) {
        store.check();
        answer(res, 200, json{{"ok", true}, {"store", store.kind()}});
    });
    server.Get("/api/v1/daily", [](const httplib::Request&, httplib::Response& res) {
        const std::int64_t today = todayUtc();
        answer(res, 200, json{{"date", rules::civilDateText(today)}, {"deal", rules::dailyDeal(today).text()}});
    });
    server.Get("/api/v1/scores", [&store](const httplib::Request& req, httplib::Response& res) { getScores(store, req, res); });
    server.Post("/api/v1/scores", [&store](const httplib::Request& req, httplib::Response& res) { postScore(store, req, res); });

    // What no route answered, and what failed on the way: a JSON line like every other refusal.
    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        switch (res.status) {
        case 404: return refuse(res, 404, "no such resource: " + req.path);
        case 413: return refuse(res, 413, "the body is larger than " + std::to_string(kMaxBodyBytes) + " bytes");
        default: return refuse(res, res.status, "the request was refused (HTTP " + std::to_string(res.status) + ")");
        }
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        std::string why = "unknown error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
        }
        refuse(res, 503, "the score store is unavailable: " + why.substr(0, why.find('\n')));
    });

    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (!log_) return;
        char took[32] = "-";
        if (tStarted) std::snprintf(took, sizeof took, "%.2fms", std::chrono::duration<double, std::milli>(Clock::now() - *tStarted).count());
        tStarted.reset();
        // Paths are logged up to a length and with control bytes replaced, so that a request cannot
        // write lines of its own into the log.
        std::string path = req.path.substr(0, 200);
        for (char& c : path) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        }
        std::fprintf(log_, "%s %s %s %s %d %zu %s\n", nowUtcText().c_str(), req.remote_addr.c_str(), req.method.c_str(), path.c_str(),
                     res.status, res.body.size(), took);
    });
}

int ScoreService::bind(const std::string& host, int port) {
    if (port == 0) return server_->bind_to_any_port(host);
    return server_->bind_to_port(host, port) ? port : -1;
}

bool ScoreService::run() {
    // Fifty clients connecting at once would overflow a queue of five, and the kernel would make
    // the rest wait a second to try again.
    server_->widenBacklog();
    return server_->listen_after_bind();
}

void ScoreService::stop() { server_->stop(); }

}  // namespace gf::scores
