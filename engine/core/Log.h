// The game's log: a priority and a tag per line, written to standard error (the phone log's stand-in).
#pragma once

#include <functional>
#include <string>

namespace gf {

enum class LogPriority { Verbose = 2, Debug = 3, Info = 4, Warn = 5, Error = 6 };

// Writes one line "P/tag: message". Printf-style formatting.
void logPrint(LogPriority priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Logs an error about a content file the first time that file fails to load; when the game asks
// for the same missing or broken file again (a picture for every tile, a particle file for every
// burst) nothing more is said. `file` is the name the game asked for.
void logContentError(const char* tag, const std::string& file, const std::string& message);

// The text as one line a terminal shows as it is: control characters (a newline, an escape
// sequence, the C1 controls in UTF-8), bytes that are not UTF-8 and backslashes written as \xNN.
// Lines that echo outside input (a file name, a command, a value) pass it through this.
std::string printable(const std::string& text);

// Every logged line also goes to the sink, when one is set (tests use it to read the log).
using LogSink = std::function<void(LogPriority, const std::string& tag, const std::string& message)>;
void setLogSink(LogSink sink);
// Lines below this priority are not written to standard error (they still reach the sink). It
// starts at Info, or at the level the environment variable GF_LOG_LEVEL names (verbose, debug,
// info, warn, error).
void setLogThreshold(LogPriority min);

}  // namespace gf
