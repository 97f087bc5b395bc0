// Log lines to standard error and to an optional sink.
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

namespace gf {

namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
// The starting threshold is Info, or what GF_LOG_LEVEL names (verbose, debug, info, warn, error).
LogPriority initialThreshold() {
    const char* level = std::getenv("GF_LOG_LEVEL");
    if (!level) return LogPriority::Info;
    std::string l = level;
    if (l == "verbose") return LogPriority::Verbose;
    if (l == "debug") return LogPriority::Debug;
    if (l == "warn") return LogPriority::Warn;
    if (l == "error") return LogPriority::Error;
    return LogPriority::Info;
}
LogPriority& threshold() {
    static LogPriority t = initialThreshold();
    return t;
}
char letter(LogPriority p) {
    switch (p) {
        case LogPriority::Verbose: return 'V';
        case LogPriority::Debug: return 'D';
        case LogPriority::Info: return 'I';
        case LogPriority::Warn: return 'W';
        case LogPriority::Error: return 'E';
    }
    return '?';
}
}  // namespace

void logPrint(LogPriority priority, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        message.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
    if (priority >= threshold()) std::fprintf(stderr, "%c/%s: %s\n", letter(priority), tag, message.c_str());
    if (sink()) sink()(priority, tag, message);
}

void logContentError(const char* tag, const std::string& file, const std::string& message) {
    static std::mutex lock;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!reported.insert(std::string(tag) + '\n' + file).second) return;
    }
    logPrint(LogPriority::Error, tag, "%s", message.c_str());
}

void setLogSink(LogSink s) { sink() = std::move(s); }
void setLogThreshold(LogPriority min) { threshold() = min; }

}  // namespace gf
