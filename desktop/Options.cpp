// Command-line parsing.
#include "desktop/Options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace gf::desktop {

namespace {
// The bounds are long long: a long is 32 bits on some targets (WebAssembly), too small for a seed.
template <class Int>
bool parseLong(const std::string& s, long long min, long long max, Int& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = static_cast<Int>(v);
    return true;
}

bool parseDouble(const std::string& s, double min, double max, double& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !(v >= min && v <= max)) return false;
    out = v;
    return true;
}

bool parseSize(const std::string& s, Size& out) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    long w = 0, h = 0;
    if (!parseLong(s.substr(0, x), 64, 8192, w) || !parseLong(s.substr(x + 1), 64, 8192, h)) return false;
    out = {static_cast<float>(w), static_cast<float>(h)};
    return true;
}

bool parseDate(const std::string& s, LocalDate& out) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    long y = 0, m = 0, d = 0;
    if (!parseLong(s.substr(0, 4), 1000, 9999, y) || !parseLong(s.substr(5, 2), 1, 12, m) ||
        !parseLong(s.substr(8, 2), 1, 31, d))
        return false;
    out = {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
    return true;
}
}  // namespace

std::string versionText() { return "glimmerfold 0.1.0"; }

std::string usageText() {
    return "usage: glimmerfold [options]\n"
           "Pop groups of two or more tiles of one colour; clear the board for a bonus.\n"
           "\n"
           "options:\n"
           "  --help               show this text and exit\n"
           "  --version            show the version and exit\n"
           "  --size WxH           window frame in pixels (default 384x512; 450x800 is phone-shaped)\n"
           "  --headless           run without a window, as fast as the machine allows\n"
           "  --frames N           run N frames, then exit\n"
           "  --screenshot FILE    with --frames: write a PNG of the last frame, then exit\n"
           "  --script FILE        follow an automation script (- reads standard input)\n"
           "  --record FILE        write the session as a script that replays it\n"
           "  --seed N             seed of the random generator (default: the time)\n"
           "  --deal N             the next new board is deal N (1 to 999999999), in any mode;\n"
           "                       the result screen shows a board's deal number\n"
           "  --date YYYY-MM-DD    the local date the game sees\n"
           "  --store PATH         the settings file (default: $XDG_DATA_HOME/glimmerfold/settings.db)\n"
           "  --res DIR            the folder holding the res/ content\n"
           "  --bot N              with --headless: play N whole games and print a summary\n"
           "  --mode MODE          the bot's mode: classic, casual or survive (default classic)\n"
           "  --strategy S         the bot's strategy: greedy or lookahead (default greedy)\n"
           "  --monkey SECONDS     with --headless: random taps for that long in game time\n"
           "  --frame-stats        at exit, print the median and 99th percentile frame times\n"
           "  --solve FILE         find the best score of each board in FILE (- reads standard input):\n"
           "                       rows of digits 0-4, top row first, boards parted by a line starting\n"
           "                       with #; prints each score with its moves [row, col] (row 0 at the\n"
           "                       bottom), then the total\n"
           "  --rules R            with --solve: standard ((n-2)^2 a group) or glimmerfold (the game's)\n"
           "  --seconds S          with --solve: search time of each board (default 10)\n"
           "  --threads N          with --solve: threads to search with (default: every core)\n"
           "  --nodes N            with --solve: a budget of N positions a board instead, the same\n"
           "                       result on any machine (--seconds still caps it)\n"
           "  --json               with --solve: print {\"total\": N, \"positions\": [...]}\n"
           "\n"
           "keys: F11 toggles full screen; Escape is the phone's back button.\n"
           "environment: GF_INPUT_PROBE=1 shows a check screen that marks and prints every touch;\n"
           "  GF_STORE_WRITE_LOG_FD=N logs every settings write, once it is stored, to descriptor N.\n";
}

ParseResult parseOptions(int argc, const char* const* argv) {
    ParseResult r;
    Options& o = r.options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) {
                r.error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--frame-stats") {
            o.frameStats = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--frames") {
            long n = 0;
            if (!value(v)) return r;
            if (!parseLong(v, 0, 100000000L, n)) return r.error = "--frames wants a whole number of frames, not '" + v + "'", r;
            o.frames = n;
        } else if (arg == "--size") {
            if (!value(v)) return r;
            if (!parseSize(v, o.size)) return r.error = "--size wants WIDTHxHEIGHT in pixels (64 to 8192), not '" + v + "'", r;
        } else if (arg == "--seed") {
            long n = 0;
            if (!value(v)) return r;
            if (!parseLong(v, 0, 4294967295L, n)) return r.error = "--seed wants a whole number from 0 to 4294967295, not '" + v + "'", r;
            o.seed = static_cast<std::uint32_t>(n);
        } else if (arg == "--deal") {
            long n = 0;
            if (!value(v)) return r;
            if (!parseLong(v, 1, 999999999L, n)) return r.error = "--deal wants a deal number from 1 to 999999999, not '" + v + "'", r;
            o.deal = static_cast<std::uint32_t>(n);
        } else if (arg == "--date") {
            LocalDate d;
            if (!value(v)) return r;
            if (!parseDate(v, d)) return r.error = "--date wants YYYY-MM-DD, not '" + v + "'", r;
            o.date = d;
        } else if (arg == "--store") {
            if (!value(o.store)) return r;
            if (o.store.empty()) return r.error = "--store wants a file path", r;
        } else if (arg == "--res") {
            if (!value(o.res)) return r;
            if (o.res.empty()) return r.error = "--res wants a folder", r;
        } else if (arg == "--script") {
            if (!value(o.script)) return r;
            if (o.script.empty()) return r.error = "--script wants a file, or - for standard input", r;
        } else if (arg == "--record") {
            if (!value(o.record)) return r;
            if (o.record.empty()) return r.error = "--record wants a file", r;
        } else if (arg == "--screenshot") {
            if (!value(o.screenshot)) return r;
            if (o.screenshot.empty()) return r.error = "--screenshot wants a file", r;
        } else if (arg == "--bot") {
            long n = 0;
            if (!value(v)) return r;
            if (!parseLong(v, 1, 1000000, n)) return r.error = "--bot wants a number of games from 1, not '" + v + "'", r;
            o.bot = static_cast<int>(n);
        } else if (arg == "--mode") {
            if (!value(o.mode)) return r;
            if (o.mode != "classic" && o.mode != "casual" && o.mode != "survive")
                return r.error = "--mode wants classic, casual or survive, not '" + o.mode + "'", r;
        } else if (arg == "--strategy") {
            if (!value(o.strategy)) return r;
            if (o.strategy != "greedy" && o.strategy != "lookahead")
                return r.error = "--strategy wants greedy or lookahead, not '" + o.strategy + "'", r;
        } else if (arg == "--monkey") {
            double s = 0;
            if (!value(v)) return r;
            if (!parseDouble(v, 0.0, 1e7, s)) return r.error = "--monkey wants seconds of game time, not '" + v + "'", r;
            o.monkey = s;
        } else if (arg == "--solve") {
            if (!value(o.solve)) return r;
            if (o.solve.empty()) return r.error = "--solve wants a file, or - for standard input", r;
        } else if (arg == "--rules") {
            if (!value(o.rules)) return r;
            if (o.rules != "standard" && o.rules != "glimmerfold")
                return r.error = "--rules wants standard or glimmerfold, not '" + o.rules + "'", r;
        } else if (arg == "--seconds") {
            if (!value(v)) return r;
            if (!parseDouble(v, 0.001, 1e6, o.seconds)) return r.error = "--seconds wants a time in seconds above 0, not '" + v + "'", r;
        } else if (arg == "--threads") {
            long n = 0;
            if (!value(v)) return r;
            if (!parseLong(v, 1, 1024, n)) return r.error = "--threads wants a number of threads from 1 to 1024, not '" + v + "'", r;
            o.threads = static_cast<int>(n);
        } else if (arg == "--nodes") {
            long n = 0;
            if (!value(v)) return r;
            if (!parseLong(v, 1, 4000000000000L, n)) return r.error = "--nodes wants a number of positions from 1, not '" + v + "'", r;
            o.nodes = n;
        } else if (arg == "--json") {
            o.json = true;
        } else {
            r.error = "unknown option '" + arg + "'";
            return r;
        }
    }
    if (!o.screenshot.empty() && !o.frames) r.error = "--screenshot needs --frames N";
    return r;
}

}  // namespace gf::desktop
