// The monkey: random taps and random visible buttons on every screen, with the profile's
// invariants checked after every frame.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace gf {
class Engine;
class SettingsStore;
}  // namespace gf

namespace gf::desktop {

struct MonkeyResult {
    bool ok = true;
    std::string violation;  // what broke, when !ok
    double gameSeconds = 0;
    std::uint64_t frames = 0;
    long taps = 0, presses = 0, keys = 0;
    std::set<std::string> screens;  // the screens it saw ("menu", "classic", ...)
    std::set<std::string> dialogs;  // the dialogs it saw open
    std::string text(std::uint32_t seed) const;
};

// Runs for `seconds` of game time. `store` (may be null) is read once a second to check the
// stored records' sizes.
MonkeyResult runMonkey(Engine& engine, double seconds, std::uint32_t seed, SettingsStore* store,
                       const std::function<void()>& afterFrame = {});

}  // namespace gf::desktop
