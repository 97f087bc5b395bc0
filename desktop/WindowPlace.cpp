// The window's first size and place, and keeping them.
#include "desktop/WindowPlace.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/store/SettingsStore.h"

namespace gf::desktop {

namespace {
constexpr const char* kX = "windowx";
constexpr const char* kY = "windowy";
constexpr const char* kWidth = "windowwidth";
constexpr const char* kHeight = "windowheight";
// The share of the screen's height a new window takes, and its shape (a phone held upright).
constexpr double kHeightShare = 0.8;
constexpr double kWidthPerHeight = 9.0 / 16.0;
// The title bar: a window whose top strip is out of reach cannot be moved back.
constexpr int kTitleBar = 24;

bool contains(const WindowPlace& area, int x, int y) {
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}
}  // namespace

WindowPlace firstWindowPlace(const std::optional<WindowPlace>& stored, const ScreenAreas& screens, int minWidth,
                             int minHeight) {
    if (stored && stored->width >= minWidth && stored->height >= minHeight) {
        if (screens.empty()) return *stored;
        for (const WindowPlace& area : screens)
            if (contains(area, stored->x + stored->width / 2, stored->y + kTitleBar / 2) &&
                stored->width <= area.width && stored->height <= area.height)
                return *stored;
    }
    if (screens.empty()) return {0, 0, 384, 512};
    const WindowPlace& area = screens.front();
    int height = std::max(minHeight, static_cast<int>(std::lround(area.height * kHeightShare)));
    int width = std::max(minWidth, static_cast<int>(std::lround(height * kWidthPerHeight)));
    width = std::min(width, std::max(minWidth, area.width));
    return {area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width, height};
}

std::optional<WindowPlace> loadWindowPlace(SettingsStore& store) {
    WindowPlace p{store.getInt(kX, INT_MIN), store.getInt(kY, INT_MIN), store.getInt(kWidth, 0),
                  store.getInt(kHeight, 0)};
    if (p.x == INT_MIN || p.y == INT_MIN || p.width <= 0 || p.height <= 0) return std::nullopt;
    return p;
}

void saveWindowPlace(SettingsStore& store, const WindowPlace& place) {
    store.setInt(kX, place.x);
    store.setInt(kY, place.y);
    store.setInt(kWidth, place.width);
    store.setInt(kHeight, place.height);
}

}  // namespace gf::desktop
