// A platform bridge for tests: notes every call that reaches it as "name arg arg".
#pragma once

#include <string>
#include <vector>

#include "game/platform/PlatformBridge.h"

namespace gf::test {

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
    // A phone's bridge, unless a test says otherwise (then the game shows its own tables).
    bool hasLeaderboards() override { return leaderboards; }
    bool leaderboards = true;
    // How many calls of that name arrived.
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& c : calls)
            if (c == name || c.rfind(name + " ", 0) == 0) ++n;
        return n;
    }
    std::vector<std::string> calls;

private:
    void add(std::string s) { calls.push_back(std::move(s)); }
};

}  // namespace gf::test
