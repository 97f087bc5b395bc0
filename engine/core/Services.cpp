// Random generator and local date services.
#include "engine/core/Services.h"

#include <ctime>
#include <optional>
#include <utility>

namespace gf {

namespace {
// xorshift-style state; the output is taken from the high bits.
std::uint64_t g_state = 0x853c49e6748fea9bULL;
std::uint32_t g_seed = 0;
std::optional<LocalDate> g_fixedDate;
}  // namespace

void Random::seed(std::uint32_t s) {
    g_seed = s;
    // splitmix64 of the seed gives a well-mixed non-zero state.
    std::uint64_t z = static_cast<std::uint64_t>(s) + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    g_state = (z ^ (z >> 31)) | 1;
}

int Random::next() {
    // xorshift64*
    g_state ^= g_state >> 12;
    g_state ^= g_state << 25;
    g_state ^= g_state >> 27;
    std::uint64_t r = g_state * 0x2545f4914f6cdd1dULL;
    return static_cast<int>(r >> 33);
}

std::uint32_t Random::currentSeed() { return g_seed; }

namespace {
std::string g_clipboard;
std::function<void(const std::string&)> g_clipboardSet;
std::function<std::string()> g_clipboardGet;
}  // namespace

void Clipboard::setText(const std::string& text) {
    if (g_clipboardSet) g_clipboardSet(text);
    else g_clipboard = text;
}

std::string Clipboard::text() { return g_clipboardGet ? g_clipboardGet() : g_clipboard; }

void Clipboard::setBackend(std::function<void(const std::string&)> set, std::function<std::string()> get) {
    g_clipboardSet = std::move(set);
    g_clipboardGet = std::move(get);
}

namespace {
// Today by the system's clock, in its time zone or in UTC; the fixed date when one was set.
LocalDate todayIn(bool utc) {
    if (g_fixedDate) return *g_fixedDate;
    std::time_t t = std::time(nullptr);
    std::tm date{};
    if (utc) gmtime_r(&t, &date);
    else localtime_r(&t, &date);
    return {date.tm_year + 1900, date.tm_mon + 1, date.tm_mday};
}
}  // namespace

LocalDate Clock::today() { return todayIn(false); }
LocalDate Clock::todayUtc() { return todayIn(true); }

void Clock::setFixedDate(const LocalDate& date) { g_fixedDate = date; }
void Clock::clearFixedDate() { g_fixedDate.reset(); }

std::int64_t Clock::nowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace gf
