// Fuzzes the settings file: whatever bytes the file (and its journal) hold, the store opens (the
// file as it is, or a fresh one with the damaged file moved aside unchanged), answers every read,
// and keeps what is written to it.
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
    {
        SqliteStore s(file);
        if (!s.isPersistent()) __builtin_trap();  // the folder is writable: a fresh file is always possible
        if (!s.movedAsideTo().empty() && readAll(s.movedAsideTo()) != mainFile) __builtin_trap();  // kept as found
        for (const char* key : {"data", "mtdata", "soundeffect", "soundmusic", "awardyear", "rate", ""}) {
            (void)s.getInt(key, 7);
            if (auto b = s.getBytes(key)) (void)b->size();
        }
        s.setInt("soundeffect", 0);
        s.setBytes("data", std::string(60, '\x01'));
        if (s.getInt("soundeffect", 1) != 0 || s.getBytes("data") != std::string(60, '\x01')) __builtin_trap();
        s.flush();
    }
    // What was written is there when the file is opened again.
    SqliteStore again(file);
    if (again.getInt("soundeffect", 1) != 0 || again.getBytes("data") != std::string(60, '\x01')) __builtin_trap();
    return 0;
}
