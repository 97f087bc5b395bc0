// Helpers for tests that prepare and inspect settings files: a private temporary folder, and raw
// access to the store's one table, so that a test can put any SQLite value under any key (the
// game's own store only ever writes integers and byte strings).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/state/SavedBoards.h"
#include "game/state/PlayerData.h"

namespace gf::test {

// A fresh folder (mode 0700) removed with everything in it at the end.
class TempDir {
public:
    explicit TempDir(const std::string& tag);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// What a key holds, as SQLite typed it.
struct RawValue {
    enum Type { Integer, Real, Text, Blob, Null } type = Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;  // text or blob

    static RawValue integerValue(std::int64_t v) { return {Integer, v, 0, {}}; }
    static RawValue realValue(double v) { return {Real, 0, v, {}}; }
    static RawValue text(std::string s) { return {Text, 0, 0, std::move(s)}; }
    static RawValue blob(std::string b) { return {Blob, 0, 0, std::move(b)}; }
    static RawValue null() { return {}; }
};

// Writes values straight into a store file (made with the game's table when it is new).
// Returns "" or what went wrong.
std::string writeRaw(const std::string& file, const std::vector<std::pair<std::string, RawValue>>& values);
// Reads one key straight from a store file; nothing when the key is absent.
std::optional<RawValue> readRaw(const std::string& file, const std::string& key);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// The names in a folder (no "." or ".."), sorted.
std::vector<std::string> listDir(const std::string& path);
// Every file and folder under `root`, as paths relative to it, sorted.
std::vector<std::string> listTree(const std::string& root);
// Copies a folder tree.
void copyTree(const std::string& from, const std::string& to);

// A played profile: level 3, best scores 1200/5000/800, 512 coins, items 2/1/0.
PlayerData playedProfile();

// A positive whole number from the environment, else `fallback` (the long tests' counts and seeds).
long envNumber(const char* name, long fallback);

// The records as the game stores them.
inline std::string bytesOfProfile(const PlayerData& p) { return std::string(reinterpret_cast<const char*>(&p), sizeof p); }
inline std::string bytesOfBoards(const SavedBoards& m) { return std::string(reinterpret_cast<const char*>(&m), sizeof m); }
// A record from stored bytes exactly as loading reads it: through a zero-filled 2048-byte buffer.
PlayerData profileFromBytes(const std::string& bytes);
SavedBoards boardsFromBytes(const std::string& bytes);

}  // namespace gf::test
