// The real glimmerfold-scores program, started by a test on a free loopback port and stopped
// (or killed) by it; and a few helpers to talk to it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace httplib {
class Client;
}

namespace gf::test {

// Where the tests keep their scores: the PostgreSQL URL in GF_SCORES_TEST_DB when it is set (the
// PostgreSQL run of the same tests), else a fresh SQLite file in `folder`.
std::string testStore(const std::string& folder);
// A fresh folder under the build tree for one test.
std::string freshFolder(const std::string& name);

// Waits until `ready` holds, checking every few milliseconds; false when `deadline` passes first.
bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds deadline = std::chrono::seconds(30));

class ServiceProcess {
public:
    // Starts the service on 127.0.0.1 and a free port with the store `db` and `extraArgs`, its
    // request log going to `logFile`, and waits until it answers /api/v1/health.
    ServiceProcess(const std::string& db, const std::string& logFile, std::vector<std::string> extraArgs = {});
    ~ServiceProcess();  // kills it if it still runs
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    const std::string& startError() const { return startError_; }
    // A new client of the service (its own connection).
    std::unique_ptr<httplib::Client> client() const;

    // Sends `signal` and waits for the exit; returns the exit status (128 + n for a signal).
    int stop(int signal);

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string startError_;
};

// An HTTP answer: its status (-1 when none came) and its body as JSON (null when not JSON).
struct Answer {
    int status = -1;
    nlohmann::json body;
    std::string text;
};
Answer post(httplib::Client& client, const std::string& path, const std::string& body);
Answer get(httplib::Client& client, const std::string& path);

}  // namespace gf::test
