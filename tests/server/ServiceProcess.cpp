// Starting and stopping the score service for tests.
#include "tests/server/ServiceProcess.h"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/support/Process.h"

namespace gf::test {

// Runs the service as a child process and turns its HTTP answers into plain values. The
// constructor spawns the program on port 0, reads the port the system chose from the first line of
// its output, and then polls the health path. Only when that succeeds is the port stored, so
// started() stays false after any failure and startError() says why. stop() ends and reaps the
// child, and the destructor does so with SIGKILL if nobody else did.
std::string testStore(const std::string& folder) {
    if (const char* url = std::getenv("GF_SCORES_TEST_DB"); url && *url) return url;
    return folder + "/scores.db";
}

std::string freshFolder(const std::string& name) {
    // The process id keeps test programs that run at the same time out of each other's folders.
    const std::string folder = std::string(GF_BINARY_DIR) + "/tests/server-work/" + name + "-" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the clock, so it is checked at least once however short the
    // deadline.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

ServiceProcess::ServiceProcess(const std::string& db, const std::string& logFile, std::vector<std::string> extraArgs) {
    int out[2];
    if (pipe(out) != 0) {
        startError_ = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to the pipe, for the line with the port. Standard error is appended to
    // the log file, so a second start on the same file keeps the first one's lines.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<std::string> args = {"--host", "127.0.0.1", "--port", "0", "--db", db};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // The program built beside the tests, or another build's (GF_SCORES_PROGRAM: the figures of
    // bench/README.md are of the release build's).
    const char* other = std::getenv("GF_SCORES_PROGRAM");
    const std::string program = other && *other ? other : std::string(GF_BINARY_DIR) + "/glimmerfold-scores";
    CStringArray argv(commandLine(program, args)), envp(environmentWith({}));
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its writing end, or read() would never report the end of the stream
    // when the child dies early.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        pid_ = -1;
        startError_ = std::string("cannot start ") + program + ": " + std::strerror(rc);
        return;
    }
    // The first line says where it listens.
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{out[0], POLLIN, 0};
        // The short wait lets the loop look at its 30-second deadline again even if the child
        // stays silent.
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    const auto colon = line.rfind(':', line.find(" ("));
    if (line.rfind("listening on http://", 0) != 0 || colon == std::string::npos) {
        startError_ = "the service did not say where it listens (it said \"" + line + "\"; see " + logFile + ")";
        return;
    }
    const int port = std::atoi(line.c_str() + colon + 1);
    httplib::Client probe("127.0.0.1", port);
    probe.set_connection_timeout(std::chrono::seconds(2));
    if (!waitFor([&] {
            auto res = probe.Get("/api/v1/health");
            return res && res->status == 200;
        })) {
        startError_ = "the service did not answer /api/v1/health";
        return;
    }
    // On the failures after the spawn pid_ stays set, so the destructor still kills the child.
    port_ = port;
}

ServiceProcess::~ServiceProcess() {
    if (pid_ > 0) stop(SIGKILL);
}

std::unique_ptr<httplib::Client> ServiceProcess::client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client->set_connection_timeout(std::chrono::seconds(5));
    client->set_read_timeout(std::chrono::seconds(30));
    return client;
}

int ServiceProcess::stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Clearing the id makes a second stop() return -1 and keeps a signal from reaching an
    // unrelated process that was given the same number.
    pid_ = -1;
    port_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {
Answer answerOf(const httplib::Result& result) {
    Answer answer;
    if (!result) return answer;
    answer.status = result->status;
    answer.text = result->body;
    // Parsing without exceptions gives a discarded value for text that is not JSON, which becomes
    // null below; the raw text is kept for messages.
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
    if (answer.body.is_discarded()) answer.body = nullptr;
    return answer;
}
}  // namespace

Answer post(httplib::Client& client, const std::string& path, const std::string& body) {
    return answerOf(client.Post(path.c_str(), body, "application/json"));
}

Answer get(httplib::Client& client, const std::string& path) { return answerOf(client.Get(path.c_str())); }

}  // namespace gf::test
