// A fixture for tests of the profile, the start-up and the platform bridge: a headless engine,
// and every class-level piece of the game put back to its process-start value around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/app/AppDelegate.h"
#include "game/app/GameEnv.h"
#include "game/app/VisibleRect.h"
#include "game/app/WorkingLayers.h"
#include "game/platform/GlobalPlatform.h"
#include "game/platform/PlatformBridge.h"
#include "game/platform/PlatformConfig.h"
#include "game/state/GameManage.h"
#include "tests/support/Harness.h"

namespace gf::test {

inline void resetGameState() {
    GameManage::resetForTests();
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

// Every call that reaches the platform bridge, as "name arg arg".
class RecordingBridge : public PlatformBridge {
public:
    void playAd(bool show) override { add("playAd " + std::string(show ? "true" : "false")); }
    void prepareFullAd() override { add("prepareFullAd"); }
    void showFullAd() override { add("showFullAd"); }
    void showLeaderboards() override { add("showLeaderboards"); }
    void reportScore(const std::string& id, int score) override { add("reportScore " + id + " " + std::to_string(score)); }
    void openURL(const std::string& url) override { add("openURL " + url); }
    int isZh() override { add("isZh"); return 0; }
    std::string getDeviceID() override { add("getDeviceID"); return "id"; }
    void incrementAchievement(const std::string& id, int n) override { add("incrementAchievement " + id + " " + std::to_string(n)); }
    void unlockAchievement(const std::string& id) override { add("unlockAchievement " + id); }
    void showAchievements() override { add("showAchievements"); }
    void share(const std::string& text) override { add("share " + text); }
    std::vector<std::string> calls;

private:
    void add(std::string s) { calls.push_back(std::move(s)); }
};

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
