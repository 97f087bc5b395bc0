// GlobalPlatform's operations through a bridge, and the desktop bridge's answers.
#include <gtest/gtest.h>

#include "game/platform/DesktopBridge.h"
#include "tests/game/StateFixture.h"

namespace gf::test {
namespace {

class GlobalPlatformTest : public StateTest {};

TEST_F(GlobalPlatformTest, EveryOperationReachesTheBridge) {
    RecordingBridge bridge;
    GlobalPlatform::setBridge(&bridge);
    GlobalPlatform::playAd(false);
    GlobalPlatform::playAd(true);
    GlobalPlatform::prepareFullAd();
    GlobalPlatform::showFullAd();
    GlobalPlatform::showLeaderboards();
    GlobalPlatform::reportScore("board", 77);
    GlobalPlatform::jumpToCommentArea();
    EXPECT_EQ(GlobalPlatform::isZh(), 0);
    EXPECT_EQ(GlobalPlatform::getDeviceID(), "id");
    GlobalPlatform::incrementAchievement("ach", 3);
    GlobalPlatform::unlockAchievement("ach2");
    GlobalPlatform::showAchievements();
    GlobalPlatform::openURL("https://example.org/x");
    GlobalPlatform::openAnotherAppsInThisApp();
    GlobalPlatform::share(5, "ignored");
    // These do nothing at all.
    GlobalPlatform::showExit();
    GlobalPlatform::shareCallback(1);
    GlobalPlatform::sendEmail();
    GlobalPlatform::registPush();
    GlobalPlatform::startLevel(1);
    GlobalPlatform::finishLevel(1);
    GlobalPlatform::failLevel(1);
    EXPECT_EQ(GlobalPlatform::getDeviceModel(), "");

    const std::vector<std::string> expected = {
        "playAd false",
        "playAd true",
        "prepareFullAd",
        "showFullAd",
        "showLeaderboards",
        "reportScore board 77",
        "openURL " + std::string(PlatformConfig::kStoreLink),
        "isZh",
        "getDeviceID",
        "incrementAchievement ach 3",
        "unlockAchievement ach2",
        "showAchievements",
        "openURL https://example.org/x",
        "openURL " + std::string(PlatformConfig::kOtherAppsLink),
        "share " + std::string(PlatformConfig::kShareText),
    };
    EXPECT_EQ(bridge.calls, expected);
}

TEST_F(GlobalPlatformTest, WithoutAJavaVmTheDesktopBridgeAnswers) {
    EXPECT_NE(dynamic_cast<DesktopBridge*>(&GlobalPlatform::bridge()), nullptr);
    EXPECT_EQ(GlobalPlatform::isZh(), 1);
    EXPECT_EQ(GlobalPlatform::getDeviceID(), "");
}

TEST_F(GlobalPlatformTest, DesktopOpensOnlyTheConfiguredLinksWithoutAShell) {
    DesktopBridge desktop;
    std::vector<std::vector<std::string>> started;
    desktop.setLauncher([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    });
    GlobalPlatform::setBridge(&desktop);
    GlobalPlatform::jumpToCommentArea();
    GlobalPlatform::openAnotherAppsInThisApp();
    GlobalPlatform::openURL("https://evil.example/; rm -rf ~");
    GlobalPlatform::openURL(std::string(PlatformConfig::kStoreLink) + " --extra");
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", std::string(PlatformConfig::kStoreLink)}));
    EXPECT_EQ(started[1], (std::vector<std::string>{"xdg-open", std::string(PlatformConfig::kOtherAppsLink)}));
}

TEST_F(GlobalPlatformTest, DesktopLeaderboardLogsTheThreeBestScoresAndAdsDoNothing) {
    DesktopBridge desktop;
    int started = 0;
    desktop.setLauncher([&](const std::vector<std::string>&) { return ++started, true; });
    GlobalPlatform::setBridge(&desktop);
    std::vector<std::string> lines;
    setLogSink([&](LogPriority, const std::string& tag, const std::string& m) { lines.push_back(tag + ": " + m); });
    Profile::playerData.casualMaxScore = 1200;
    Profile::playerData.classicMaxScore = 3400;
    Profile::playerData.surviveMaxScore = 560;
    GlobalPlatform::playAd(true);
    GlobalPlatform::prepareFullAd();
    GlobalPlatform::showFullAd();
    EXPECT_TRUE(lines.empty());
    GlobalPlatform::showLeaderboards();
    ASSERT_EQ(lines.size(), 1u);
    for (const char* score : {"1200", "3400", "560"}) EXPECT_NE(lines[0].find(score), std::string::npos) << lines[0];
    EXPECT_EQ(started, 0);
}

TEST(DesktopBridgeSpawnTest, StartsAProgramByNameAndReportsAMissingOne) {
    EXPECT_TRUE(DesktopBridge::spawnDetached({"true"}));
    EXPECT_FALSE(DesktopBridge::spawnDetached({"glimmerfold-no-such-program-here"}));
    EXPECT_FALSE(DesktopBridge::spawnDetached({}));
}

}  // namespace
}  // namespace gf::test
