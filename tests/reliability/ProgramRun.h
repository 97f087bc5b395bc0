// The real glimmerfold program run from a test: no shell, standard input and output through
// pipes (so a test can drive `--script -` line by line), standard error into a file, and one
// extra descriptor handed over as descriptor 3 when asked.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace gf::test {

class ProgramRun {
public:
    struct Setup {
        std::vector<std::string> args;  // without the program name
        std::vector<std::string> env;   // "NAME=value" added to the test's environment
        std::string stderrFile;         // "" = /dev/null
        int fd3 = -1;                   // handed over as descriptor 3
        std::string program;            // "" = the program built beside the tests
        std::string cwd;                // "" = the test's own working folder
    };

    explicit ProgramRun(const Setup& setup);
    ~ProgramRun();  // kills the program if it still runs
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Writes one line to the program's standard input; false once the program stopped reading.
    bool send(const std::string& line);
    void closeInput();
    // The next line of standard output, waiting at most `seconds`; nothing at its end or on time-out.
    std::optional<std::string> readLine(double seconds = 60);
    // Whether the program still runs (it is reaped when it ended).
    bool running();
    void kill(int sig);
    // The exit status, or 128 + the signal that ended it; waits at most `seconds`, then kills it.
    int wait(double seconds = 60);

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffered_;
    std::optional<int> status_;
};

// The exit status as ProgramRun::wait gives it.
int exitCodeOf(int waitStatus);

}  // namespace gf::test
