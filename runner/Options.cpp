// Command-line parsing.
#include "runner/Options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/Log.h"
#include "rules/DealId.h"

namespace gf::desktop {

namespace {
// The bounds are long long: a long is 32 bits on some targets (WebAssembly), too small for a seed.
// Digits only, with a minus sign where negative numbers are allowed: no blanks, no plus sign
// (strtoll would skip or take both).
template <class Int>
bool parseLong(const std::string& s, long long min, long long max, Int& out) {
    // The minus sign is skipped only when min allows negative numbers. With min 0, "-5" keeps its
    // sign in the searched part and is refused there. The empty test stands before s[0] is read.
    const std::size_t digitsFrom = min < 0 && !s.empty() && s[0] == '-' ? 1 : 0;
    // A lone "-" has size 1 and digitsFrom 1, so it is refused like the empty text: at least one
    // digit has to follow the sign.
    if (s.size() <= digitsFrom || s.find_first_not_of("0123456789", digitsFrom) != std::string::npos) return false;
    // strtoll reports overflow through errno and never clears it on success, so it is zeroed
    // first. Twenty nines pass the digit check, come back clamped to the largest long long, and
    // are refused by errno.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    // The cast keeps the value only as long as the caller's min and max fit Int; a new caller has
    // to pick bounds that do. On refusal out is left as it was.
    out = static_cast<Int>(v);
    return true;
}

// The character filter keeps out forms that strtod itself would take: leading blanks, "inf", "nan"
// and hexadecimal. "1e3" passes and gives 1000. The filter does not check the order of the
// characters: "1-2" gets through it, strtod stops at the minus, and the test of *end refuses it.
bool parseDouble(const std::string& s, double min, double max, double& out) {
    if (s.empty() || s.find_first_not_of("0123456789.eE-+") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The range is written as a negated "inside" test because comparisons with a NaN are false: in
    // this form a NaN would be refused, while v < min || v > max would let it pass.
    if (errno != 0 || *end != '\0' || !(v >= min && v <= max)) return false;
    out = v;
    return true;
}

// Splits at the first small x, so "384x512" gives 384 and 512. In "384x512x2" the height part is
// "512x2", which the digit check refuses; a missing side is an empty text and is refused too.
bool parseSize(const std::string& s, Size& out) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    long w = 0, h = 0;
    // Both sides are read into locals first, so out changes only when width and height are both
    // from 64 to 8192.
    if (!parseLong(s.substr(0, x), 64, 8192, w) || !parseLong(s.substr(x + 1), 64, 8192, h)) return false;
    out = {static_cast<float>(w), static_cast<float>(h)};
    return true;
}

bool parseDate(const std::string& s, LocalDate& out) {
    // The fixed length and the dashes come first, which makes the substr positions below valid.
    // "2024-2-9" has 8 characters and is refused: month and day need their leading zero.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    long y = 0, m = 0, d = 0;
    // The lower bounds are above zero, so parseLong takes no minus sign and "2024--1-01" fails at
    // the month. The month has to be known to lie in 1 to 12 before it indexes kDays.
    if (!parseLong(s.substr(0, 4), 1000, 9999, y) || !parseLong(s.substr(5, 2), 1, 12, m) ||
        !parseLong(s.substr(8, 2), 1, 31, d))
        return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The Gregorian rule: 2024 is a leap year, 1900 is not (divisible by 100 but not by 400), 2000
    // is.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The table holds 28 for February and the leap day is added here: 2024-02-29 compares 29 with
    // 29 and passes, 2023-02-29 compares 29 with 28 and is refused.
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
    out = {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
    return true;
}
}  // namespace

std::string versionText() { return "glimmerfold 0.1.0"; }

// This text is written by hand and is not built from optionRules(), so a new option, a changed
// range or a changed default has to be entered in both places.
std::string usageText() {
    return "usage: glimmerfold [options]\n"
           "Pop groups of two or more tiles of one colour; clear the board for a bonus.\n"
           "\n"
           "options:\n"
           "  --help               show this text and exit\n"
           "  --version            show the version and exit\n"
           "  --size WxH           window frame in pixels (headless default 384x512; the window opens\n"
           "                       where it was left, at first at 4/5 of the screen's height)\n"
           "  --headless           run without a window, as fast as the machine allows\n"
           "  --frames N           run N frames, then exit\n"
           "  --screenshot FILE    with --frames: write a PNG of the last frame, then exit\n"
           "  --script FILE        follow an automation script (- reads standard input)\n"
           "  --record FILE        write the session as a script that replays it\n"
           "  --seed N             seed of the random generator (default: the time)\n"
           "  --deal ID            the next new board is deal ID (1-123456789, or a bare number from\n"
           "                       1 to 999999999), in any mode; the result screen shows a board's deal id\n"
           "  --scores-url URL     the score service finished classic games go to (kept as a setting)\n"
           "  --player-name NAME   the name they go under; taking part starts with a name (kept)\n"
           "  --open-deal ID       opens deal ID in the classic mode once the menu is up, asking first\n"
           "                       when a classic game is in progress (what a link to the page does); an\n"
           "                       id the game cannot open is said so on the menu\n"
           "  --date YYYY-MM-DD    the local date the game sees\n"
           "  --language CODE      the language for this run: en, de, fr, es or ru; else the stored\n"
           "                       setting, else the system's (LC_ALL, LC_MESSAGES, LANG)\n"
           "  --theme NAME         the look for this run: night, light or contrast (high contrast);\n"
           "                       else the stored setting, else the system's\n"
           "  --reduced-motion     less motion, as when the system asks for it: no shakes, no flying\n"
           "                       numbers, fades instead of slides (the game's setting still wins)\n"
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
           "  --method M           with --solve: beam+nrpa (the two below, each with half the time;\n"
           "                       the default), beam (a beam search) or nrpa (nested rollout policy\n"
           "                       adaptation)\n"
           "  --seconds S          with --solve: search time of each board (default 10)\n"
           "  --threads N          with --solve: threads to search with (default: every core)\n"
           "  --nodes N            with --solve: a budget of N positions a board instead, the same\n"
           "                       result on any machine (--seconds still caps it)\n"
           "  --json               with --solve: print {\"total\": N, \"positions\": [...]}\n"
           "  --par N              the par of each deal (the result screen's \"best found\") with a\n"
           "                       budget of N positions; headless runs find it only when given, at\n"
           "                       once, and show it in the state line\n"
           "\n"
           "keys: arrows move the cursor, Enter or Space taps under it; Tab moves between buttons;\n"
           "  Ctrl+Z undo, Ctrl+Y redo, Ctrl+N new game, Ctrl+C copies the deal number; Escape pauses,\n"
           "  leaves for the menu (saving) or closes a dialog; Backspace is the phone's back button;\n"
           "  F1 help, F11 full screen, Ctrl+Q quits (the game in play is kept).\n"
           "environment: GF_INPUT_PROBE=1 shows a check screen that marks and prints every touch;\n"
           "  GF_STORE_WRITE_LOG_FD=N logs every settings write, once it is stored, to descriptor N.\n";
}

namespace {

// How one option is read. A switch takes no value; any other option reads the next argument and
// refuses it with "<name> wants <wants>", followed by ", not '<value>'" when quoteValue is set.
struct OptionRule {
    // Compared with the whole argument, so a value joined on with an equals sign, as in
    // "--seed=5", matches no rule and is reported as an unknown option.
    const char* name;
    bool takesValue;
    // Completes the sentence "<name> wants ..."; empty for the switches, whose reader cannot
    // refuse.
    const char* wants;
    // Off for the options read by someText: they refuse only the empty value, and quoting that
    // would show nothing but two quote marks.
    bool quoteValue;
    // A switch is called with an empty value. The reader writes straight into the options, and
    // some readers do so before they judge the value.
    std::function<bool(Options&, const std::string& value)> read;  // false: the value is refused
};

// A whole number from `min` to `max` into the option `field` points at.
template <class Field, class Int = Field>
std::function<bool(Options&, const std::string&)> wholeNumber(Field Options::*field, long long min, long long max) {
    // The captures are copies because the parameters are gone once this returns, while the
    // function lives on in the rule table. Int is the plain number to parse and Field may be an
    // optional of it: "--frames 0" sets the optional to 0, which stays distinct from no --frames
    // at all.
    return [field, min, max](Options& options, const std::string& value) {
        Int number{};
        if (!parseLong(value, min, max, number)) return false;
        options.*field = number;
        return true;
    };
}

// A text that must not be empty.
std::function<bool(Options&, const std::string&)> someText(std::string Options::*field) {
    // The value is stored before it is judged, so a refused one still sits in the options that
    // parseOptions returns beside its error.
    return [field](Options& options, const std::string& value) {
        options.*field = value;
        return !value.empty();
    };
}

// One of the given words.
std::function<bool(Options&, const std::string&)> oneOf(std::string Options::*field, std::vector<std::string> words) {
    // The match is exact, capitals included: "Night" is not "night". The word list is copied into
    // the function, which outlives the call that made it. The same words appear again in the
    // rule's wants text and have to be kept in step.
    return [field, words](Options& options, const std::string& value) {
        options.*field = value;
        return std::find(words.begin(), words.end(), value) != words.end();
    };
}

// A deal id of the classic board, read into its number; why it is refused goes to dealError.
std::function<bool(Options&, const std::string&)> dealId(std::optional<std::uint32_t> Options::*field) {
    return [field](Options& options, const std::string& value) {
        const rules::DealIdParse parsed = rules::parseDealId(value);
        // An id can be well formed and still name another board. That case is refused here because
        // the option stores only the number, which would lose the board.
        if (parsed.id && !parsed.id->classicBoard()) {
            options.dealError = "deal " + parsed.id->text() + " is of a board other than the classic one, which this build does not deal yet";
            return false;
        }
        if (!parsed.id) {
            options.dealError = parsed.error;
            return false;
        }
        // The number alone is enough from here on, since the check above left only the classic
        // board.
        options.*field = parsed.id->number;
        return true;
    };
}

// The assignment's own value, true, is what the reader returns, so a switch is set and accepted in
// one expression.
std::function<bool(Options&, const std::string&)> on(bool Options::*field) {
    return [field](Options& options, const std::string&) { return options.*field = true; };
}

// The table is built on the first call and kept, so parseOptions can ask for it at each argument
// and hold references into it. Order matters only if a name appears twice: the first match would
// win.
const std::vector<OptionRule>& optionRules() {
    static const std::vector<OptionRule> rules = {
        {"--help", false, "", false, on(&Options::help)},
        {"-h", false, "", false, on(&Options::help)},
        {"--version", false, "", false, on(&Options::version)},
        {"--frame-stats", false, "", false, on(&Options::frameStats)},
        {"--headless", false, "", false, on(&Options::headless)},
        {"--json", false, "", false, on(&Options::json)},
        {"--reduced-motion", false, "", false, on(&Options::reducedMotion)},
        {"--language", true, "en, de, fr, es or ru", true, oneOf(&Options::language, {"en", "de", "fr", "es", "ru"})},
        {"--theme", true, "night, light or contrast", true, oneOf(&Options::theme, {"night", "light", "contrast"})},
        {"--frames", true, "a whole number of frames", true, wholeNumber<std::optional<long>, long>(&Options::frames, 0, 100000000L)},
        {"--size", true, "WIDTHxHEIGHT in pixels (64 to 8192)", true,
         [](Options& options, const std::string& value) {
             // Tells a --size that happens to equal the default, 384x512, from no --size at all.
             options.sizeGiven = true;
             return parseSize(value, options.size);
         }},
        {"--seed", true, "a whole number from 0 to 4294967295", true,
         wholeNumber<std::optional<std::uint32_t>, std::uint32_t>(&Options::seed, 0, 4294967295LL)},
        {"--deal", true, "a deal id (1-123456789, or a number from 1 to 999999999)", true, dealId(&Options::deal)},
        {"--open-deal", true, "a deal id", false, someText(&Options::openDeal)},
        {"--date", true, "a day of the calendar as YYYY-MM-DD", true,
         [](Options& options, const std::string& value) {
             // Parsed into a local first, so the optional date is set only by a day that exists.
             LocalDate date;
             if (!parseDate(value, date)) return false;
             options.date = date;
             return true;
         }},
        {"--store", true, "a file path", false, someText(&Options::store)},
        {"--scores-url", true, "an http:// or https:// address", true,
         [](Options& options, const std::string& value) {
             options.scoresUrl = value;
             // rfind with position 0 can match only at the very start, which makes it a prefix
             // test. Only the scheme is looked at, and in small letters.
             return value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
         }},
        {"--player-name", true, "a name", false, someText(&Options::playerName)},
        {"--res", true, "a folder", false, someText(&Options::res)},
        {"--script", true, "a file, or - for standard input", false, someText(&Options::script)},
        {"--record", true, "a file", false, someText(&Options::record)},
        {"--screenshot", true, "a file", false, someText(&Options::screenshot)},
        {"--bot", true, "a number of games from 1", true, wholeNumber<std::optional<int>, int>(&Options::bot, 1, 1000000)},
        {"--mode", true, "classic, casual or survive", true, oneOf(&Options::mode, {"classic", "casual", "survive"})},
        {"--strategy", true, "greedy or lookahead", true, oneOf(&Options::strategy, {"greedy", "lookahead"})},
        {"--monkey", true, "seconds of game time", true,
         [](Options& options, const std::string& value) {
             // 0 is accepted and still sets the optional, so a run of zero seconds differs from no
             // --monkey.
             double seconds = 0;
             if (!parseDouble(value, 0.0, 1e7, seconds)) return false;
             options.monkey = seconds;
             return true;
         }},
        {"--solve", true, "a file, or - for standard input", false, someText(&Options::solve)},
        {"--rules", true, "standard or glimmerfold", true, oneOf(&Options::rules, {"standard", "glimmerfold"})},
        {"--method", true, "beam, nrpa or beam+nrpa", true, oneOf(&Options::method, {"beam", "nrpa", "beam+nrpa"})},
        {"--seconds", true, "a time in seconds above 0", true,
         [](Options& options, const std::string& value) { return parseDouble(value, 0.001, 1e6, options.seconds); }},
        {"--threads", true, "a number of threads from 1 to 1024", true, wholeNumber<int>(&Options::threads, 1, 1024)},
        {"--nodes", true, "a number of positions from 1", true, wholeNumber<long long>(&Options::nodes, 1, 4000000000000LL)},
        {"--par", true, "a number of positions from 1", true,
         wholeNumber<std::optional<long long>, long long>(&Options::par, 1, 4000000000000LL)},
    };
    return rules;
}

}  // namespace

// Reads the arguments from left to right and stops at the first one it cannot take. The options
// are returned even then, filled up to that point, so a caller has to look at error first. An
// option given twice keeps its last value. --help does not end the parsing: an unknown option
// after it is still an error.
ParseResult parseOptions(int argc, const char* const* argv) {
    ParseResult result;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto& rules = optionRules();
        auto rule = std::find_if(rules.begin(), rules.end(), [&arg](const OptionRule& r) { return arg == r.name; });
        if (rule == rules.end()) {
            result.error = "unknown option '" + printable(arg) + "'";
            return result;
        }
        std::string value;
        if (rule->takesValue) {
            // Checked before argv is read again, as the option may be the last argument.
            if (i + 1 >= argc) {
                result.error = arg + " needs a value";
                return result;
            }
            // Moving i on keeps the value from being read as an option of its own. It is taken
            // whatever it looks like: "--store --json" names a settings file "--json" and leaves
            // JSON output off.
            value = argv[++i];
        }
        // For example "--size 10x10" fails in parseSize, since 10 is below 64, and gives "--size
        // wants WIDTHxHEIGHT in pixels (64 to 8192), not '10x10'".
        if (!rule->read(result.options, value)) {
            result.error = arg + " wants " + rule->wants;
            if (rule->quoteValue) result.error += ", not '" + printable(value) + "'";
            // The dealId reader leaves its reason in dealError, and the message ends with it after
            // a colon.
            if (!result.options.dealError.empty()) result.error += ": " + printable(result.options.dealError);
            return result;
        }
    }
    // This waits until the loop is done because the two options may come in either order.
    // "--frames 0" satisfies it, since the test is whether a count was given, not its size.
    if (!result.options.screenshot.empty() && !result.options.frames) result.error = "--screenshot needs --frames N";
    return result;
}

}  // namespace gf::desktop
