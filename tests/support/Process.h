// Running the real glimmerfold program from tests: arguments in, exit code and output back.
#pragma once

#include <string>
#include <vector>

namespace gf::test {

struct ProcessResult {
    int exitCode = -1;  // the exit status, or 128 + signal number
    std::string out, err;
};

// Runs `program` with `args` (no shell), feeding `input` on standard input, and waits for it.
// Extra environment entries ("NAME=value") are added to the test's own environment.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = "", const std::vector<std::string>& env = {});

// The program built beside the tests.
std::string programPath();

// A null-terminated array of C strings over copies of its own, as posix_spawn takes argv and envp.
class CStringArray {
public:
    explicit CStringArray(std::vector<std::string> items);
    CStringArray(const CStringArray&) = delete;
    CStringArray& operator=(const CStringArray&) = delete;
    char** data() { return pointers_.data(); }

private:
    std::vector<std::string> items_;
    std::vector<char*> pointers_;
};

// The program followed by its arguments.
std::vector<std::string> commandLine(const std::string& program, const std::vector<std::string>& args);
// The test's own environment with `extra` entries ("NAME=value") added.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra);

}  // namespace gf::test
