// Running the program for the reliability tests.
#include "tests/reliability/ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "tests/support/Process.h"


namespace gf::test {

int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

ProgramRun::ProgramRun(const Setup& s) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, s.stderrFile.empty() ? "/dev/null" : s.stderrFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (s.fd3 >= 0) posix_spawn_file_actions_adddup2(&fa, s.fd3, 3);
    if (!s.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, s.cwd.c_str());

    std::string program = s.program.empty() ? programPath() : s.program;
    CStringArray argv(commandLine(program, s.args)), envp(environmentWith(s.env));

    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return;
    }
    pid_ = pid;
    in_ = in[1];
    out_ = out[0];
    // A program that stops reading must not kill the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

ProgramRun::~ProgramRun() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        wait(10);
    }
    closeInput();
    if (out_ >= 0) ::close(out_);
}

bool ProgramRun::send(const std::string& line) {
    if (in_ < 0) return false;
    std::string l = line + "\n";
    const char* p = l.data();
    std::size_t left = l.size();
    while (left > 0) {
        ssize_t n = ::write(in_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void ProgramRun::closeInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
}

std::optional<std::string> ProgramRun::readLine(double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        auto nl = buffered_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        if (out_ < 0) return std::nullopt;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        char buf[65536];
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(out_);
            out_ = -1;
            continue;
        }
        buffered_.append(buf, static_cast<std::size_t>(n));
    }
}

bool ProgramRun::running() {
    if (pid_ <= 0 || status_) return false;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = exitCodeOf(st);
        return false;
    }
    return true;
}

void ProgramRun::kill(int sig) {
    if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

int ProgramRun::wait(double seconds) {
    if (pid_ <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!status_) {
        int st = 0;
        pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            status_ = exitCodeOf(st);
            break;
        }
        if (r < 0) {
            status_ = -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &st, 0);
            status_ = exitCodeOf(st);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return *status_;
}

}  // namespace gf::test
