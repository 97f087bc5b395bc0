// A test-only SQLite file-system layer over the system's own: it fails a chosen kind of file
// operation with a chosen error (a full disk, a read error, a file that cannot be opened), and it
// cuts the power: after a chosen number of operations every write not yet synced is dropped or
// scrambled, sector by sector, as a disk losing power would leave it, and the process ends.
//
// In a test process it is installed with `install`; in the real program it is loaded with
// LD_PRELOAD (the gf_faultvfs library) and set up from GF_FAULT_VFS, a list of NAME=VALUE
// words separated by spaces:
//   fail=open|read|write|sync  (several with '+')  the operations that fail
//   code=full|ioerr|cantopen|perm                   the error they fail with (default ioerr)
//   while=PATH     operations fail only while this file exists (default: always)
//   cut=N          the power goes before the N-th counted operation (open, read, write, truncate, sync)
//   seed=N         random choice of the scrambled bytes
//   scramble=drop|garbage|mixed   what becomes of each unsynced sector (default drop)
//   count=PATH     at exit, the number of counted operations is written to this file
//   under=PREFIX   only files whose path starts with PREFIX take part (default: all)
#pragma once

#include <cstdint>
#include <string>

namespace gf::test::faultvfs {

enum Op : unsigned { Open = 1, Read = 2, Write = 4, Sync = 8 };
enum class Scramble { Drop, Garbage, Mixed };

struct Config {
    unsigned fail = 0;  // Op bits
    int code = 10;      // SQLITE_IOERR
    std::string whileFile;
    long cutAfter = 0;  // 0: no power cut
    std::uint32_t seed = 1;
    Scramble scramble = Scramble::Drop;
    std::string countFile;
    std::string under;
    bool exitOnCut = false;  // the program ends at the cut (with status 86); a test process goes on
};

constexpr int kCutExitStatus = 86;

// Reads a GF_FAULT_VFS value; false (with `error`) for a word it does not know.
bool parse(const std::string& faults, Config& out, std::string& error);

// Registers the layer as SQLite's default file system (once; later calls replace the config).
void install(const Config& config);
// Takes the layer out again (no connection may still use it).
void uninstall();
// Changes what fails in an installed layer (a test process turns faults on and off).
void setFailing(unsigned ops, int code);
// Operations counted so far.
long operations();
// In a test process the cut does not end the process: once the power has gone every operation
// fails, and this says whether it has.
bool powerCut();

}  // namespace gf::test::faultvfs
