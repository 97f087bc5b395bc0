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
    if (priority >= threshold()) std::fprintf(stderr, "%c/%s: %s\n", letter(priority), tag, printable(message).c_str());
    if (sink()) sink()(priority, tag, message);
}

std::string printable(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](unsigned char c) {
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f || c == '\\') escape(c);
            else out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A whole UTF-8 sequence (no overlong forms, no surrogates) passes, but not a C1 control.
        std::size_t len = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        bool whole = len > 0 && i + len <= n;
        for (std::size_t k = 1; whole && k < len; ++k) whole = (bytes[i + k] & 0xc0) == 0x80;
        if (whole && len == 3) {
            const unsigned char second = bytes[i + 1];
            whole = !(c == 0xe0 && second < 0xa0) && !(c == 0xed && second >= 0xa0);
        }
        if (whole && len == 4) {
            const unsigned char second = bytes[i + 1];
            whole = !(c == 0xf0 && second < 0x90) && !(c == 0xf4 && second >= 0x90);
        }
        if (whole && c == 0xc2 && bytes[i + 1] < 0xa0) whole = false;  // U+0080 to U+009F
        if (!whole) {
            escape(c);
            ++i;
            continue;
        }
        out.append(text, i, len);
        i += len;
    }
    return out;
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
