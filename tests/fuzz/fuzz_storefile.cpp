// Fuzzes the settings file: whatever bytes the file (and its journal) hold, the store opens (the
// file as it is, or a fresh one with the damaged file moved aside unchanged), answers every read,
// and keeps what is written to it; a file it cannot read without its being proven damaged (a
// format SQLite does not know) is left exactly as it was and the game is told it cannot save.
//
// Input: the main file's bytes, optionally followed by "\n--wal--\n" and the journal's bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/store/SqliteStore.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
// A private folder in memory when the machine has one (the store syncs every write).
const std::string& folder() {
    static const std::string dir = [] {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
        std::string d = base + "/gf_fuzz_store_" + std::to_string(::getpid());
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gf;
    fuzz::quietLog();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string marker = "\n--wal--\n";
    auto split = input.find(marker);
    const std::string mainFile = input.substr(0, split);
    const std::string journal = split == std::string::npos ? "" : input.substr(split + marker.size());

    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
    std::filesystem::create_directories(folder());
    const std::string file = folder() + "/settings.db";
    writeAll(file, mainFile);
    if (split != std::string::npos) writeAll(file + "-wal", journal);
    enum class Outcome { Stored, Waiting, LeftAlone } outcome;
    {
        SqliteStore s(file);
        const bool leftAlone = !s.isPersistent();
        // A file that is not proven damaged but cannot be read (a format SQLite does not know)
        // is left exactly as it is, and the game says it cannot save.
        if (leftAlone && (!s.savingFails() || !s.movedAsideTo().empty() || readAll(file) != mainFile)) __builtin_trap();
        if (!s.movedAsideTo().empty() && readAll(s.movedAsideTo()) != mainFile) __builtin_trap();  // kept as found
        for (const char* key : {"data", "mtdata", "soundeffect", "soundmusic", "awardyear", "rate", ""}) {
            (void)s.getInt(key, 7);
            if (auto b = s.getBytes(key)) (void)b->size();
        }
        s.setInt("soundeffect", 0);
        s.setBytes("data", std::string(60, '\x01'));
        if (s.getInt("soundeffect", 1) != 0 || s.getBytes("data") != std::string(60, '\x01')) __builtin_trap();
        s.flush();
        // A file SQLite opens only for reading (a format version it may read but not write) keeps
        // the values waiting: nothing was stored, so nothing need be there on the next opening.
        outcome = leftAlone ? Outcome::LeftAlone : s.savingFails() ? Outcome::Waiting : Outcome::Stored;
    }
    if (outcome == Outcome::LeftAlone && readAll(file) != mainFile) __builtin_trap();  // still not written over
    if (outcome != Outcome::Stored) return 0;
    // What was written is there when the file is opened again.
    SqliteStore again(file);
    if (again.getInt("soundeffect", 1) != 0 || again.getBytes("data") != std::string(60, '\x01')) __builtin_trap();
    return 0;
}
