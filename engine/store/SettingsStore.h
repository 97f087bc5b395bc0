// The key-value settings store the game keeps its profile and switches in.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace gf {

// A stored value: an integer or a byte string.
using StoredValue = std::variant<int, std::string>;

// Told of every write once it is stored, in the order the writes were stored.
class StoreObserver {
public:
    virtual ~StoreObserver() = default;
    virtual void stored(const std::string& key, const StoredValue& value) = 0;
};

// Integers with a default and byte strings (absent or present) under text keys. A write that
// returns is in memory at once (the next read sees it) and stored as soon as the backend can
// store it: at once when all is well, later when the file cannot be written for a while (a full
// disk). `savingFails` says whether written values are waiting; the observer hears of each write
// when it has really been stored. `flush` additionally asks the backend to compact its journal.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual int getInt(const std::string& key, int defaultValue) = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    // The stored bytes, or nothing when the key is absent (or holds an integer).
    virtual std::optional<std::string> getBytes(const std::string& key) = 0;
    virtual void setBytes(const std::string& key, const std::string& bytes) = 0;
    virtual void flush() = 0;

    // True while progress cannot be saved: written values wait, or the file cannot be written.
    virtual bool savingFails() const { return false; }
    // Tries to store what waits; true when nothing waits any more.
    virtual bool retrySaving() { return !savingFails(); }

    // Not owned; null for none.
    void setObserver(StoreObserver* observer) { observer_ = observer; }
    StoreObserver* observer() const { return observer_; }

protected:
    void tellStored(const std::string& key, const StoredValue& value) {
        if (observer_) observer_->stored(key, value);
    }

private:
    StoreObserver* observer_ = nullptr;
};

}  // namespace gf
