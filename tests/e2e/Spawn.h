// Starting programs for the end-to-end tests: without a shell, with their output in files, and
// waited for with a safety limit (a hung program is killed, so a test fails instead of hanging).
#pragma once

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace gf::test {

// A fresh folder under /tmp for one test's files, removed with its contents at the end.
class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/gf-e2e-XXXXXX";
        if (const char* made = mkdtemp(pattern)) path_ = made;
    }
    ~Scratch() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string file(const std::string& n) const { return path_ + "/" + n; }

private:
    std::string path_;
};

class Spawned {
public:
    Spawned() = default;
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;
    Spawned(Spawned&& o) noexcept { *this = std::move(o); }
    Spawned& operator=(Spawned&& o) noexcept;
    // Kills the program if it still runs.
    ~Spawned();

    // `env` is added to (or, with an empty value, removed from) this process's environment.
    // Descriptors of this process without close-on-exec stay open in the program.
    static Spawned start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         const std::string& stdoutFile, const std::string& stderrFile);
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The exit status (128 + signal when killed by one) once it has ended within `seconds`;
    // nothing (after killing it) when it has not.
    std::optional<int> wait(double seconds);
    bool running();
    void signal(int sig);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a program to its end (at most `seconds`); its standard output, or nothing when it failed.
std::optional<std::string> runForOutput(const std::vector<std::string>& argv,
                                        const std::map<std::string, std::string>& env, double seconds = 20);

// Whether a program of that name is on the PATH.
bool onPath(const std::string& program);

std::string readWhole(const std::string& path);

}  // namespace gf::test
