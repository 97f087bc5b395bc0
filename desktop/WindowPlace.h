// Where the window opens: where the player left it, when that still lies on a screen; else about
// four fifths of the screen's height in a phone's upright shape, in the middle of the screen.
#pragma once

#include <optional>
#include <vector>

namespace gf {
class SettingsStore;
}

namespace gf::desktop {

struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowPlace&) const = default;
};

// The part of each screen a window may use (without panels and docks), in desktop pixels.
using ScreenAreas = std::vector<WindowPlace>;

// The window's first place: `stored` when its title bar's middle lies on one of `screens` and
// it is no larger than that screen, else a 9:16 window 80 % of the first screen's height (at
// least `minWidth` × `minHeight`) centred on it. Without a screen, the stored place or a
// 384 × 512 window.
WindowPlace firstWindowPlace(const std::optional<WindowPlace>& stored, const ScreenAreas& screens, int minWidth,
                             int minHeight);

// The place kept in the settings store ("windowx", "windowy", "windowwidth", "windowheight"),
// when one was kept with a size.
std::optional<WindowPlace> loadWindowPlace(SettingsStore& store);
void saveWindowPlace(SettingsStore& store, const WindowPlace& place);

}  // namespace gf::desktop
