// A store that passes every call on to another and, once the inner store has really stored a
// write, appends one line describing it to a file descriptor. Crash and fault tests read those
// lines to know which writes the game had been told were done: a write that is logged was stored
// (one more, the write in flight, may be in the store without its line). A write the inner store
// keeps waiting (the disk is full) is logged only when a later attempt stores it.
//
// Line format, one write each, written with a single write(2):
//   int KEY VALUE        an integer write (VALUE in decimal)
//   bytes KEY HEX        a byte-string write (HEX: two lowercase digits a byte; "-" when empty)
// KEY is the key with every byte outside '!'..'~' and '%' written as %XX.
#pragma once

#include <memory>
#include <string>

#include "engine/store/SettingsStore.h"

namespace gf {

class WriteLogStore : public SettingsStore, private StoreObserver {
public:
    // Owns `inner`; does not own `fd` (it is left open).
    WriteLogStore(std::unique_ptr<SettingsStore> inner, int fd);
    ~WriteLogStore() override;

    int getInt(const std::string& key, int defaultValue) override { return inner_->getInt(key, defaultValue); }
    void setInt(const std::string& key, int value) override { inner_->setInt(key, value); }
    std::optional<std::string> getBytes(const std::string& key) override { return inner_->getBytes(key); }
    void setBytes(const std::string& key, const std::string& bytes) override { inner_->setBytes(key, bytes); }
    void flush() override { inner_->flush(); }
    bool savingFails() const override { return inner_->savingFails(); }
    bool retrySaving() override { return inner_->retrySaving(); }

    SettingsStore* inner() const { return inner_.get(); }

    // The line that logs a write (without the final newline); tests parse the same format.
    static std::string intLine(const std::string& key, int value);
    static std::string bytesLine(const std::string& key, const std::string& bytes);

private:
    void stored(const std::string& key, const StoredValue& value) override;
    void emit(std::string line);

    std::unique_ptr<SettingsStore> inner_;
    int fd_;
};

}  // namespace gf
