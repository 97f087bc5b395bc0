// The platform bridge of a desktop without a Java VM: the store page opens in the user's browser,
// the leaderboard shows the three best scores in the log, ads and achievements do nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/platform/PlatformBridge.h"

class DesktopBridge : public PlatformBridge {
public:
    // Starts a program with its arguments, without a shell; returns whether it started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    DesktopBridge();

    void playAd(bool) override {}
    void prepareFullAd() override {}
    void showFullAd() override {}
    void showLeaderboards() override;
    void reportScore(const std::string& leaderboardId, int score) override;
    // Opens only the configured links (store page, other games), with xdg-open.
    void openURL(const std::string& url) override;
    int isZh() override { return 1; }
    std::string getDeviceID() override { return {}; }
    void incrementAchievement(const std::string&, int) override {}
    void unlockAchievement(const std::string&) override {}
    void showAchievements() override {}
    void share(const std::string& text) override;

    // Replaces how programs are started (tests record instead of opening a browser).
    void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }
    // posix_spawnp with the caller's environment; children are reaped on later calls.
    static bool spawnDetached(const std::vector<std::string>& argv);

private:
    Launcher launcher_;
};
