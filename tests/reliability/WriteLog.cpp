// The store's write log, read back.
#include "tests/reliability/WriteLog.h"

#include <cstdint>
#include <cstdio>
#include <sstream>

namespace gf::test {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unescapeKey(const std::string& in, std::string& out) {
    out.clear();
    if (in == "%") return true;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size()) return false;
        int hi = hexDigit(in[i + 1]), lo = hexDigit(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}
}  // namespace

std::optional<StoredValue> storedAs(const StoredValue& logged, gf::SettingsStore& store, const std::string& key) {
    if (std::holds_alternative<int>(logged)) {
        // Two different defaults tell an absent key from a stored one.
        int a = store.getInt(key, INT32_MIN), b = store.getInt(key, INT32_MAX);
        if (a != b) return std::nullopt;
        return a;
    }
    auto bytes = store.getBytes(key);
    if (!bytes) return std::nullopt;
    return *bytes;
}

std::optional<LoggedWrite> parseWriteLogLine(const std::string& line) {
    std::istringstream ss(line);
    std::string kind, key, value, extra;
    if (!(ss >> kind >> key >> value) || (ss >> extra)) return std::nullopt;
    LoggedWrite w;
    if (!unescapeKey(key, w.key)) return std::nullopt;
    if (kind == "int") {
        std::size_t used = 0;
        long long v = 0;
        try {
            v = std::stoll(value, &used);
        } catch (...) {
            return std::nullopt;
        }
        if (used != value.size() || v < -2147483648LL || v > 2147483647LL) return std::nullopt;
        w.value = static_cast<int>(v);
        return w;
    }
    if (kind != "bytes") return std::nullopt;
    std::string bytes;
    if (value != "-") {
        if (value.size() % 2) return std::nullopt;
        for (std::size_t i = 0; i < value.size(); i += 2) {
            int hi = hexDigit(value[i]), lo = hexDigit(value[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            bytes += static_cast<char>(hi * 16 + lo);
        }
    }
    w.value = bytes;
    return w;
}

std::vector<LoggedWrite> WriteLogReader::poll(std::string& error) {
    std::vector<LoggedWrite> out;
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return out;
    std::fseek(f, offset_, SEEK_SET);
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        partial_.append(buf, n);
        offset_ += static_cast<long>(n);
    }
    std::fclose(f);
    std::size_t start = 0, nl;
    while ((nl = partial_.find('\n', start)) != std::string::npos) {
        std::string line = partial_.substr(start, nl - start);
        start = nl + 1;
        auto w = parseWriteLogLine(line);
        if (!w) {
            if (error.empty()) error = "malformed write-log line: " + line.substr(0, 80);
            continue;
        }
        last_[w->key] = w->value;
        ++writes_;
        out.push_back(std::move(*w));
    }
    partial_.erase(0, start);
    return out;
}

}  // namespace gf::test
