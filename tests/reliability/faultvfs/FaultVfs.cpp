// The fault and power-cut file-system layer (see FaultVfs.h).
#include "tests/reliability/faultvfs/FaultVfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <vector>

namespace gf::test::faultvfs {

namespace {
constexpr sqlite3_int64 kSector = 512;

// What a file held at its last sync, for the sectors written since.
struct Saved {
    bool existed = false;  // the sector lay within the file at its last sync
    std::string bytes;     // its contents then
};
struct Track {
    sqlite3_int64 syncedSize = 0;
    std::map<sqlite3_int64, Saved> sectors;  // by sector number
};

struct State {
    Config config;
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    bool installed = false;
    long ops = 0;
    bool dead = false;
    std::map<std::string, Track> tracks;  // by path; they outlive the handles (a file closed unsynced)
    std::recursive_mutex lock;
};
State& state() {
    static State* s = new State;  // never destroyed: SQLite may use it up to the process's end
    return *s;
}

struct File {
    sqlite3_file base;
    sqlite3_file* real;
    std::string* path;  // null: not taking part
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

bool takesPart(const char* path) {
    const std::string& under = state().config.under;
    return path && (under.empty() || std::strncmp(path, under.c_str(), under.size()) == 0);
}

bool faultOn(unsigned op) {
    const Config& c = state().config;
    if (!(c.fail & op)) return false;
    if (c.whileFile.empty()) return true;
    return ::access(c.whileFile.c_str(), F_OK) == 0;
}

sqlite3_int64 sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<sqlite3_int64>(st.st_size) : 0;
}

// The power goes: every file is left as a disk would leave it, sector by sector, for what was
// written since its last sync.
void cutThePower() {
    State& s = state();
    std::mt19937 dice(s.config.seed);
    for (auto& [path, track] : s.tracks) {
        if (track.sectors.empty()) continue;
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        sqlite3_int64 now = sizeOf(path);
        enum Fate { Keep, Drop, Garbage };
        std::map<sqlite3_int64, Fate> fate;
        for (const auto& entry : track.sectors) {
            Fate f = Drop;
            if (s.config.scramble == Scramble::Garbage) f = Garbage;
            if (s.config.scramble == Scramble::Mixed) f = static_cast<Fate>(dice() % 3);
            fate[entry.first] = f;
        }
        // The file's length: grown by unsynced writes it keeps its new length unless every new
        // sector was dropped; shrunk by an unsynced truncation it regains the old length when
        // any cut-off sector comes back.
        sqlite3_int64 size = now;
        if (now > track.syncedSize) {
            bool allDropped = true;
            for (const auto& [sector, f] : fate)
                if ((sector + 1) * kSector > track.syncedSize && f != Drop) allDropped = false;
            if (allDropped) size = track.syncedSize;
        } else if (now < track.syncedSize) {
            for (const auto& [sector, f] : fate)
                if (sector * kSector >= now && f != Keep) size = track.syncedSize;
        }
        if (size != now && ::ftruncate(fd, size) != 0) std::perror("faultvfs: truncate");
        for (const auto& [sector, f] : fate) {
            sqlite3_int64 at = sector * kSector;
            if (f == Keep || at >= size) continue;
            std::size_t n = static_cast<std::size_t>(std::min(kSector, size - at));
            std::string bytes(n, '\0');
            const Saved& saved = track.sectors[sector];
            if (f == Drop && saved.existed) bytes = saved.bytes.substr(0, n);
            if (f == Garbage)
                for (char& c : bytes) c = static_cast<char>(dice());
            bytes.resize(n, '\0');
            if (::pwrite(fd, bytes.data(), n, at) != static_cast<ssize_t>(n)) std::perror("faultvfs: write");
        }
        ::close(fd);
    }
    s.tracks.clear();
    s.dead = true;
    if (s.config.exitOnCut) ::_exit(kCutExitStatus);
}

// Counts one operation of a file taking part; false when the power has gone (now or before).
bool count(bool partOf) {
    State& s = state();
    if (s.dead) return false;
    if (!partOf) return true;
    ++s.ops;
    if (s.config.cutAfter > 0 && s.ops >= s.config.cutAfter) {
        cutThePower();
        return false;
    }
    return true;
}

// Before a write or truncation: keeps what the touched sectors held at the last sync.
void saveSectors(File* f, sqlite3_int64 from, sqlite3_int64 to) {
    if (!f->path || to <= from) return;
    State& s = state();
    auto [it, fresh] = s.tracks.try_emplace(*f->path);
    Track& t = it->second;
    if (fresh) t.syncedSize = sizeOf(*f->path);
    sqlite3_int64 size = 0;
    f->real->pMethods->xFileSize(f->real, &size);
    for (sqlite3_int64 sector = from / kSector; sector * kSector < to; ++sector) {
        if (t.sectors.count(sector)) continue;
        Saved saved;
        saved.existed = sector * kSector < t.syncedSize;
        if (saved.existed) {
            saved.bytes.assign(kSector, '\0');
            f->real->pMethods->xRead(f->real, saved.bytes.data(), static_cast<int>(kSector), sector * kSector);
        }
        t.sectors[sector] = std::move(saved);
    }
    (void)size;
}

int fileClose(sqlite3_file* file) {
    File* f = reinterpret_cast<File*>(file);
    int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    delete f->path;
    f->path = nullptr;
    return rc;
}

int fileRead(sqlite3_file* file, void* buf, int amt, sqlite3_int64 off) {
    std::lock_guard g(state().lock);
    File* f = reinterpret_cast<File*>(file);
    if (!count(f->path)) return SQLITE_IOERR_READ;
    if (f->path && faultOn(Read)) return state().config.code == SQLITE_IOERR ? SQLITE_IOERR_READ : state().config.code;
    return f->real->pMethods->xRead(f->real, buf, amt, off);
}

int fileWrite(sqlite3_file* file, const void* buf, int amt, sqlite3_int64 off) {
    std::lock_guard g(state().lock);
    File* f = reinterpret_cast<File*>(file);
    if (!count(f->path)) return SQLITE_IOERR_WRITE;
    if (f->path && faultOn(Write)) return state().config.code == SQLITE_IOERR ? SQLITE_IOERR_WRITE : state().config.code;
    saveSectors(f, off, off + amt);
    return f->real->pMethods->xWrite(f->real, buf, amt, off);
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    std::lock_guard g(state().lock);
    File* f = reinterpret_cast<File*>(file);
    if (!count(f->path)) return SQLITE_IOERR_TRUNCATE;
    if (f->path && faultOn(Write)) return state().config.code == SQLITE_IOERR ? SQLITE_IOERR_TRUNCATE : state().config.code;
    sqlite3_int64 now = 0;
    f->real->pMethods->xFileSize(f->real, &now);
    saveSectors(f, size, now);
    return f->real->pMethods->xTruncate(f->real, size);
}

int fileSync(sqlite3_file* file, int flags) {
    std::lock_guard g(state().lock);
    File* f = reinterpret_cast<File*>(file);
    if (!count(f->path)) return SQLITE_IOERR_FSYNC;
    if (f->path && faultOn(Sync)) return state().config.code == SQLITE_IOERR ? SQLITE_IOERR_FSYNC : state().config.code;
    // The layer stands for the disk: what a sync makes lasting is what it records. The system's
    // own sync is left out, so that many runs cost little.
    int rc = f->path ? SQLITE_OK : f->real->pMethods->xSync(f->real, flags);
    if (rc == SQLITE_OK && f->path) {
        auto it = state().tracks.find(*f->path);
        if (it != state().tracks.end()) {
            it->second.sectors.clear();
            it->second.syncedSize = sizeOf(*f->path);
        }
    }
    return rc;
}

int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    if (state().dead) return SQLITE_IOERR_FSTAT;
    return realOf(file)->pMethods->xFileSize(realOf(file), size);
}
int fileLock(sqlite3_file* file, int level) {
    if (state().dead) return SQLITE_IOERR_LOCK;
    return realOf(file)->pMethods->xLock(realOf(file), level);
}
int fileUnlock(sqlite3_file* file, int level) { return realOf(file)->pMethods->xUnlock(realOf(file), level); }
int fileCheckReserved(sqlite3_file* file, int* out) {
    return realOf(file)->pMethods->xCheckReservedLock(realOf(file), out);
}
int fileControl(sqlite3_file* file, int op, void* arg) {
    return realOf(file)->pMethods->xFileControl(realOf(file), op, arg);
}
// Sectors are written whole or not at all, and a write may damage its whole sector when the
// power goes: no promise of safe overwrites beyond what was written.
int fileSectorSize(sqlite3_file* file) {
    File* f = reinterpret_cast<File*>(file);
    return f->path ? static_cast<int>(kSector) : f->real->pMethods->xSectorSize(f->real);
}
int fileDeviceCharacteristics(sqlite3_file* file) {
    File* f = reinterpret_cast<File*>(file);
    return f->path ? 0 : f->real->pMethods->xDeviceCharacteristics(f->real);
}
int fileShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    if (state().dead) return SQLITE_IOERR_SHMMAP;
    return realOf(file)->pMethods->xShmMap(realOf(file), page, size, extend, out);
}
int fileShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return realOf(file)->pMethods->xShmLock(realOf(file), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* file) { realOf(file)->pMethods->xShmBarrier(realOf(file)); }
int fileShmUnmap(sqlite3_file* file, int deleteFlag) { return realOf(file)->pMethods->xShmUnmap(realOf(file), deleteFlag); }
// No memory-mapped reads: every read goes through fileRead.
int fileFetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    return SQLITE_OK;
}
int fileUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kMethods = {
    3,           fileClose,      fileRead,         fileWrite,    fileTruncate,
    fileSync,    fileSize,       fileLock,         fileUnlock,   fileCheckReserved,
    fileControl, fileSectorSize, fileDeviceCharacteristics,      fileShmMap,
    fileShmLock, fileShmBarrier, fileShmUnmap,     fileFetch,    fileUnfetch,
};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    std::lock_guard g(state().lock);
    State& s = state();
    File* f = reinterpret_cast<File*>(file);
    f->base.pMethods = nullptr;
    f->path = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + ((sizeof(File) + 7) & ~std::size_t{7}));
    bool part = takesPart(name) && !(flags & SQLITE_OPEN_DELETEONCLOSE);
    if (!count(part)) return SQLITE_CANTOPEN;
    if (part && faultOn(Open)) return s.config.code;
    int rc = s.real->xOpen(s.real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    if (part) f->path = new std::string(name);
    f->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
    std::lock_guard g(state().lock);
    State& s = state();
    if (s.dead) return SQLITE_IOERR_DELETE;
    // A deletion is taken as lasting (SQLite syncs the folder when it matters).
    s.tracks.erase(name);
    return s.real->xDelete(s.real, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return state().real->xAccess(state().real, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return state().real->xFullPathname(state().real, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return state().real->xDlOpen(state().real, name); }
void vfsDlError(sqlite3_vfs*, int n, char* out) { state().real->xDlError(state().real, n, out); }
void (*vfsDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return state().real->xDlSym(state().real, h, sym); }
void vfsDlClose(sqlite3_vfs*, void* h) { state().real->xDlClose(state().real, h); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return state().real->xRandomness(state().real, n, out); }
int vfsSleep(sqlite3_vfs*, int us) { return state().real->xSleep(state().real, us); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return state().real->xCurrentTime(state().real, out); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out) { return state().real->xGetLastError(state().real, n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return state().real->xCurrentTimeInt64(state().real, out);
}

void writeCount() {
    State& s = state();
    if (s.config.countFile.empty()) return;
    if (FILE* out = std::fopen(s.config.countFile.c_str(), "w")) {
        std::fprintf(out, "%ld\n", s.ops);
        std::fclose(out);
    }
}

int codeNamed(const std::string& name) {
    if (name == "full") return SQLITE_FULL;
    if (name == "ioerr") return SQLITE_IOERR;
    if (name == "cantopen") return SQLITE_CANTOPEN;
    if (name == "perm") return SQLITE_PERM;
    return -1;
}
}  // namespace

bool parse(const std::string& faults, Config& out, std::string& error) {
    std::istringstream words(faults);
    std::string word;
    while (words >> word) {
        auto eq = word.find('=');
        std::string name = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
        if (name == "fail") {
            std::istringstream ops(value);
            std::string op;
            while (std::getline(ops, op, '+')) {
                if (op == "open") out.fail |= Open;
                else if (op == "read") out.fail |= Read;
                else if (op == "write") out.fail |= Write;
                else if (op == "sync") out.fail |= Sync;
                else return error = "unknown operation " + op, false;
            }
        } else if (name == "code") {
            if ((out.code = codeNamed(value)) < 0) return error = "unknown code " + value, false;
        } else if (name == "while") {
            out.whileFile = value;
        } else if (name == "cut") {
            out.cutAfter = std::strtol(value.c_str(), nullptr, 10);
        } else if (name == "seed") {
            out.seed = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (name == "scramble") {
            if (value == "drop") out.scramble = Scramble::Drop;
            else if (value == "garbage") out.scramble = Scramble::Garbage;
            else if (value == "mixed") out.scramble = Scramble::Mixed;
            else return error = "unknown scramble " + value, false;
        } else if (name == "count") {
            out.countFile = value;
        } else if (name == "under") {
            out.under = value;
        } else {
            return error = "unknown word " + word, false;
        }
    }
    return true;
}

void install(const Config& config) {
    std::lock_guard g(state().lock);
    State& s = state();
    s.config = config;
    s.ops = 0;
    s.dead = false;
    s.tracks.clear();
    if (s.installed) return;
    s.real = sqlite3_vfs_find(nullptr);
    sqlite3_vfs& v = s.vfs;
    v.iVersion = 3;
    v.szOsFile = static_cast<int>(((sizeof(File) + 7) & ~std::size_t{7}) + static_cast<std::size_t>(s.real->szOsFile));
    v.mxPathname = s.real->mxPathname;
    v.zName = "gf-fault";
    v.xOpen = vfsOpen;
    v.xDelete = vfsDelete;
    v.xAccess = vfsAccess;
    v.xFullPathname = vfsFullPathname;
    v.xDlOpen = vfsDlOpen;
    v.xDlError = vfsDlError;
    v.xDlSym = vfsDlSym;
    v.xDlClose = vfsDlClose;
    v.xRandomness = vfsRandomness;
    v.xSleep = vfsSleep;
    v.xCurrentTime = vfsCurrentTime;
    v.xGetLastError = vfsGetLastError;
    v.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    sqlite3_vfs_register(&v, 1);
    s.installed = true;
    static bool counting = false;
    if (!counting) std::atexit(writeCount);
    counting = true;
}

void uninstall() {
    std::lock_guard g(state().lock);
    State& s = state();
    if (!s.installed) return;
    sqlite3_vfs_unregister(&s.vfs);
    s.installed = false;
    s.tracks.clear();
}

void setFailing(unsigned ops, int code) {
    std::lock_guard g(state().lock);
    state().config.fail = ops;
    state().config.code = code;
}

long operations() { return state().ops; }

bool powerCut() { return state().dead; }

}  // namespace gf::test::faultvfs

// The entry of the preloaded library (see preload.c).
extern "C" void gf_faultvfs_from_environment(void) {
    const char* faults = std::getenv("GF_FAULT_VFS");
    if (!faults || !*faults) return;
    gf::test::faultvfs::Config config;
    std::string error;
    if (!gf::test::faultvfs::parse(faults, config, error)) {
        std::fprintf(stderr, "faultvfs: GF_FAULT_VFS: %s\n", error.c_str());
        ::_exit(2);
    }
    config.exitOnCut = true;
    gf::test::faultvfs::install(config);
}
