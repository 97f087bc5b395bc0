// glimmerfold: the program. Parses the command line and runs the game in a window or headless.
#include <cstdio>

#include "desktop/DesktopApp.h"
#include "desktop/Options.h"

int main(int argc, char** argv) {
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
