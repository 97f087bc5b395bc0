// Process-wide services the game reads instead of the operating system: the random generator and
// the local calendar date. Tests and the command line set them so that runs are repeatable.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace gf {

// The process-wide random generator (the game's `rand()`): a 31-bit generator with a seed.
class Random {
public:
    static constexpr int kMax = 0x7fffffff;
    static void seed(std::uint32_t s);
    // A number from 0 to kMax inclusive.
    static int next();
    static std::uint32_t currentSeed();
};

// The clipboard's text: the system's through a backend the program sets (the window's), else a
// clipboard of the process's own (headless runs and tests).
class Clipboard {
public:
    static void setText(const std::string& text);
    static std::string text();
    // Null functions go back to the process's own clipboard.
    static void setBackend(std::function<void(const std::string&)> set, std::function<std::string()> get);
};

struct LocalDate {
    int year = 1970;   // four digits
    int month = 1;     // 1 to 12
    int day = 1;       // 1 to 31
    bool operator==(const LocalDate&) const = default;
};

class Clock {
public:
    // Today's local date: the system's, unless a fixed date was set.
    static LocalDate today();
    // Today's date by the UTC clock (the daily deal's day, the same for every player): the fixed
    // date when one was set, else the system's.
    static LocalDate todayUtc();
    static void setFixedDate(const LocalDate& date);
    static void clearFixedDate();
    // Seconds since the epoch (used once at launch to seed the generator), unless fixed.
    static std::int64_t nowSeconds();
};

}  // namespace gf
