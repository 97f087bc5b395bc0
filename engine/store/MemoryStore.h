// A settings store held in memory, for tests and the headless harness. It counts writes.
#pragma once

#include <map>

#include "engine/store/SettingsStore.h"

namespace gf {

class MemoryStore : public SettingsStore {
public:
    using Value = StoredValue;

    int getInt(const std::string& key, int defaultValue) override;
    void setInt(const std::string& key, int value) override;
    std::optional<std::string> getBytes(const std::string& key) override;
    void setBytes(const std::string& key, const std::string& bytes) override;
    void flush() override { ++flushCount; }

    bool has(const std::string& key) const { return values.count(key) != 0; }

    std::map<std::string, Value> values;
    int writeCount = 0;  // setInt and setBytes calls
    int flushCount = 0;
};

}  // namespace gf
