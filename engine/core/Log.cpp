// Log lines to standard error and to an optional sink.
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace gf {

namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
LogPriority& threshold() {
    static LogPriority t = LogPriority::Info;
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

void setLogSink(LogSink s) { sink() = std::move(s); }
void setLogThreshold(LogPriority min) { threshold() = min; }

}  // namespace gf
