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

}  // namespace gf::test
