// A fixture for tests of the profile, the start-up and the platform bridge: a headless engine,
// and every class-level piece of the game put back to its process-start value around each test.
#pragma once

#include "tests/support/RecordingBridge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/app/AppDelegate.h"
#include "game/base/GameEnv.h"
#include "game/base/VisibleRect.h"
#include "game/base/WorkingLayers.h"
#include "game/platform/GlobalPlatform.h"
#include "game/platform/PlatformBridge.h"
#include "game/platform/PlatformConfig.h"
#include "game/state/Profile.h"
#include "tests/support/Harness.h"

namespace gf::test {

inline void resetGameState() {
    Profile::resetForTests();
    resetGameEnvForTests();
    GlobalPlatform::setBridge(nullptr);
    gWorkingLayer = nullptr;
    gClassicWorkingLayer = nullptr;
    gSurviveWorkingLayer = nullptr;
    AppDelegate::fixedSeed.reset();
    AppDelegate::firstLayerFactory = nullptr;
    VisibleRect::s_visibleRect = {};
    setLogSink(nullptr);
}


// The profile record as stored bytes.
inline std::string bytesOf(const PlayerData& p) { return std::string(reinterpret_cast<const char*>(&p), sizeof p); }

inline PlayerData storedProfile(MemoryStore& store) {
    PlayerData p;
    auto bytes = store.getBytes("data");
    EXPECT_TRUE(bytes.has_value());
    if (bytes && bytes->size() == sizeof p) std::memcpy(&p, bytes->data(), sizeof p);
    return p;
}

class StateTest : public ::testing::Test {
protected:
    StateTest() { resetGameState(); }
    ~StateTest() override { resetGameState(); }

    // Launches the game's delegate on the harness (as the platform does once per process).
    void launch() {
        AppDelegate::fixedSeed = 7;
        ASSERT_TRUE(h.engine.launch(&delegate));
    }

    Harness h;
    AppDelegate delegate;
};

}  // namespace gf::test
