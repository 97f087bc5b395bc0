// In-memory settings store.
#include "engine/store/MemoryStore.h"

namespace gf {

int MemoryStore::getInt(const std::string& key, int defaultValue) {
    auto it = values.find(key);
    if (it == values.end()) return defaultValue;
    if (const int* v = std::get_if<int>(&it->second)) return *v;
    return defaultValue;
}

void MemoryStore::setInt(const std::string& key, int value) {
    values[key] = value;
    ++writeCount;
    tellStored(key, value);
}

std::optional<std::string> MemoryStore::getBytes(const std::string& key) {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return std::nullopt;
}

void MemoryStore::setBytes(const std::string& key, const std::string& bytes) {
    values[key] = bytes;
    ++writeCount;
    tellStored(key, bytes);
}

}  // namespace gf
