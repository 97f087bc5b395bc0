// The window's first size and place, and the place kept between runs.
#include <gtest/gtest.h>

#include "desktop/WindowPlace.h"
#include "engine/store/MemoryStore.h"

namespace gf::desktop {
namespace {

TEST(WindowPlace, OpensWhereItWasLeftWhileThatIsOnAScreenElseAtFourFifthsOfTheScreensHeight) {
    const ScreenAreas fullHd{{0, 0, 1920, 1040}};
    const ScreenAreas twoScreens{{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* name;
        std::optional<WindowPlace> stored;
        ScreenAreas screens;
        WindowPlace expected;
    };
    const Case cases[] = {
        {"first start on a 1080p screen: 9:16, 80 % high, centred", std::nullopt, fullHd, {726, 104, 468, 832}},
        {"where it was left", WindowPlace{100, 50, 500, 900}, fullHd, {100, 50, 500, 900}},
        {"on the second screen", WindowPlace{2000, 10, 600, 800}, twoScreens, {2000, 10, 600, 800}},
        {"the second screen is gone", WindowPlace{2000, 10, 600, 800}, fullHd, {726, 104, 468, 832}},
        {"its title bar above the screen", WindowPlace{100, -200, 500, 900}, fullHd, {726, 104, 468, 832}},
        {"larger than the screen now", WindowPlace{0, 0, 2400, 1000}, fullHd, {726, 104, 468, 832}},
        {"smaller than the smallest window", WindowPlace{10, 10, 100, 100}, fullHd, {726, 104, 468, 832}},
        {"a small screen: no smaller than the smallest window", std::nullopt, {{0, 0, 300, 400}}, {15, 20, 270, 360}},
        {"no screen known", std::nullopt, {}, {0, 0, 384, 512}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstWindowPlace(c.stored, c.screens, 270, 360), c.expected);
    }
}

TEST(WindowPlace, IsKeptInTheSettingsStore) {
    MemoryStore store;
    EXPECT_EQ(loadWindowPlace(store), std::nullopt);
    saveWindowPlace(store, {-40, 12, 500, 880});  // a screen left of the first one has negative x
    EXPECT_EQ(loadWindowPlace(store), (WindowPlace{-40, 12, 500, 880}));
    store.setInt("windowwidth", 0);
    EXPECT_EQ(loadWindowPlace(store), std::nullopt) << "a place without a size is none";
}

}  // namespace
}  // namespace gf::desktop
