// Reading the store's write log (GF_STORE_WRITE_LOG_FD): the writes the game was told were done.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/store/SettingsStore.h"

namespace gf::test {

using StoredValue = gf::StoredValue;  // an integer or a byte string

struct LoggedWrite {
    std::string key;
    StoredValue value;
};

// What a store holds under a key, read as the kind the log says it was written as (nothing when
// the key is absent or holds the other kind).
std::optional<StoredValue> storedAs(const StoredValue& logged, gf::SettingsStore& store, const std::string& key);
inline bool holds(gf::SettingsStore& store, const std::string& key, const StoredValue& logged) {
    return storedAs(logged, store, key) == logged;
}

// Parses one line of the log; nothing when it is not a well-formed line.
std::optional<LoggedWrite> parseWriteLogLine(const std::string& line);

// Follows a log file as it grows (across several runs of the program appending to it).
class WriteLogReader {
public:
    explicit WriteLogReader(std::string path) : path_(std::move(path)) {}
    // The complete lines added since the last call, parsed. A malformed line is an error.
    std::vector<LoggedWrite> poll(std::string& error);
    // The last value written under each key so far.
    const std::map<std::string, StoredValue>& last() const { return last_; }
    long writes() const { return writes_; }

private:
    std::string path_;
    long offset_ = 0;
    std::string partial_;
    std::map<std::string, StoredValue> last_;
    long writes_ = 0;
};

}  // namespace gf::test
