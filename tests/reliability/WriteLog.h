// Reading the store's write log (GF_STORE_WRITE_LOG_FD): the writes the game was told were done.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace gf::test {

using StoredValue = std::variant<int, std::string>;  // an integer or a byte string

struct LoggedWrite {
    std::string key;
    StoredValue value;
};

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
