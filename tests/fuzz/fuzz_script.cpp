// Fuzzes the automation script language: any text, line by line, through the parser the runner
// uses. A line gives a command, nothing (blank, comment) or one error, never a command and an
// error; every number of a command lies in the range the runner steps and taps with (finite
// points as the engine's floats, waits and frame counts from 0); the same line always parses the
// same way. Sanitizers catch a read past the text or a number cast out of its range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "runner/Script.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
using gf::desktop::ScriptCommand;

bool same(const ScriptCommand& a, const ScriptCommand& b) {
    return a.kind == b.kind && a.seconds == b.seconds && a.frames == b.frames && a.point.x == b.point.x &&
           a.point.y == b.point.y && a.touch == b.touch && a.row == b.row && a.col == b.col && a.key == b.key &&
           a.text == b.text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    gf::fuzz::quietLog();
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes), size));
    std::string line;
    while (std::getline(in, line)) {
        std::optional<ScriptCommand> command;
        std::string error;
        const bool ok = gf::desktop::parseScriptLine(line, command, error);
        if (ok != error.empty()) __builtin_trap();
        if (!ok && command) __builtin_trap();
        if (!command) continue;
        const ScriptCommand& c = *command;
        if (!std::isfinite(c.point.x) || !std::isfinite(c.point.y)) __builtin_trap();
        if (!std::isfinite(c.seconds) || c.seconds < 0 || c.frames < 0 || c.touch < 0 || c.key < 0) __builtin_trap();
        if ((c.kind == ScriptCommand::Press || c.kind == ScriptCommand::Where || c.kind == ScriptCommand::Screenshot) &&
            c.text.empty())
            __builtin_trap();
        std::optional<ScriptCommand> again;
        std::string error2;
        if (!gf::desktop::parseScriptLine(line, again, error2) || !again || !same(c, *again)) __builtin_trap();
    }
    return 0;
}
