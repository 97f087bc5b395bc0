// The command line of the glimmerfold program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Services.h"
#include "engine/core/Types.h"

namespace gf::desktop {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::optional<long> frames;         // --frames N: run N frames, then exit
    Size size{384, 512};                // --size WxH: the window's frame in pixels (headless: the default)
    bool sizeGiven = false;             // --size was given (else the window opens where it was left)
    std::optional<std::uint32_t> seed;  // --seed N
    std::optional<std::uint32_t> deal;  // --deal ID: the deal number of the next new board
    std::string openDeal;               // --open-deal ID: a classic deal to open from the menu (the game checks it)
    std::string scoresUrl;              // --scores-url URL: the score service (kept as a setting)
    std::string playerName;             // --player-name NAME: the name on its boards (kept; "" takes none)
    std::string dealError;              // why a --deal or --open-deal id was refused
    std::optional<LocalDate> date;      // --date YYYY-MM-DD
    bool reducedMotion = false;         // --reduced-motion: the system asks for less motion
    std::string language;               // --language en|de|fr|es|ru ("" = the setting's)
    std::string theme;                  // --theme night|light|contrast ("" = the setting's)
    std::string store;                  // --store PATH ("" = the default file)
    std::string res;                    // --res DIR ("" = find the content)
    std::string script;                 // --script FILE ("-" = standard input)
    std::string record;                 // --record FILE
    std::string screenshot;             // --screenshot FILE (with --frames)
    std::optional<int> bot;             // --bot N
    std::string mode = "classic";       // --mode classic|casual|survive
    std::string strategy = "greedy";    // --strategy greedy|lookahead
    std::optional<double> monkey;       // --monkey SECONDS
    bool frameStats = false;            // --frame-stats: print frame timing at exit
    std::string solve;                  // --solve FILE: best scores of the boards in FILE ("-" = standard input)
    std::string rules = "standard";     // --rules standard|glimmerfold
    std::string method = "beam+nrpa";   // --method beam|nrpa|beam+nrpa
    double seconds = 10.0;              // --seconds S: the search time of each board
    int threads = 0;                    // --threads N (0 = every core)
    long long nodes = 0;                // --nodes N: a budget in positions instead (0 = none)
    bool json = false;                  // --json
    std::optional<long long> par;       // --par N: each deal's par with a budget of N positions
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line was good
};

ParseResult parseOptions(int argc, const char* const* argv);
std::string usageText();
std::string versionText();

}  // namespace gf::desktop
