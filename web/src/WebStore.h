// The settings store of the browser: the SQLite store on a file system kept in IndexedDB, with a
// journal in the page's local storage for the writes IndexedDB does not hold yet.
//
// A write is acknowledged when it is in IndexedDB or in the journal. Copying the file system into
// IndexedDB takes time and runs after the write returns; until the copy that carries a write is
// done, the write waits in the journal (local storage is written before the call returns), and a
// page that was closed or reloaded in between replays the journal into the store at its next
// start: only the writes after the last one the copy holds (each copy records it), so an older
// journal never undoes a newer copy. Saving fails, for the game, while a copy fails or does not
// finish, while local storage refuses a write that has not been copied yet, and in a tab that
// only reads because another tab writes the store.
#pragma once

#include <memory>
#include <string>

#include "engine/store/SettingsStore.h"

namespace gf::web {

class WebStore : public SettingsStore {
public:
    explicit WebStore(std::unique_ptr<SettingsStore> inner) : inner_(std::move(inner)) {}

    int getInt(const std::string& key, int defaultValue) override { return inner_->getInt(key, defaultValue); }
    void setInt(const std::string& key, int value) override;
    std::optional<std::string> getBytes(const std::string& key) override { return inner_->getBytes(key); }
    void setBytes(const std::string& key, const std::string& bytes) override;
    void flush() override;
    bool savingFails() const override;
    bool retrySaving() override;

    // Writes the journal's entries newer than the copy IndexedDB gave back into the store and asks
    // for a copy into IndexedDB; returns how many there were.
    int replayJournal();

    SettingsStore* inner() const { return inner_.get(); }

private:
    std::unique_ptr<SettingsStore> inner_;
};

}  // namespace gf::web
