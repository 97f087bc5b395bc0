// glimmerfold: the program. Parses the command line and runs the game in a window or headless.
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "desktop/DesktopApp.h"
#include "runner/Options.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Decoded images are megabytes each, decoded on worker threads and freed once they are
    // textures. With glibc's moving threshold such blocks come from the heap of the thread that
    // made them after the first is freed, and stay with the process; a fixed threshold gives
    // every large block its own mapping, handed back to the system when freed (10 MiB less in
    // the window).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // One heap for every thread: the worker threads (pictures, the deal's par, sound) allocate
    // little, and a heap of their own each kept 0.2 to 0.7 MiB more in the window.
    mallopt(M_ARENA_MAX, 1);
#endif
    auto parsed = gf::desktop::parseOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "glimmerfold: %s\n%s", parsed.error.c_str(), gf::desktop::usageText().c_str());
        return 2;
    }
    const auto& o = parsed.options;
    if (o.help) {
        std::fputs(gf::desktop::usageText().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("%s\n", gf::desktop::versionText().c_str());
        return 0;
    }
    return gf::desktop::runProgram(o);
}
