// The key-value settings store the game keeps its profile and switches in.
#pragma once

#include <optional>
#include <string>

namespace gf {

// Integers with a default and byte strings (absent or present) under text keys. Every write is
// durable when the call returns; `flush` additionally asks the backend to compact its journal.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual int getInt(const std::string& key, int defaultValue) = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    // The stored bytes, or nothing when the key is absent (or holds an integer).
    virtual std::optional<std::string> getBytes(const std::string& key) = 0;
    virtual void setBytes(const std::string& key, const std::string& bytes) = 0;
    virtual void flush() = 0;
};

}  // namespace gf
