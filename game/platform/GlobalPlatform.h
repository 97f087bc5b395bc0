// The game's requests to the platform side of the app: ads, leaderboards, achievements, the store
// page and sharing. Nothing is returned that the game waits for.
#pragma once

#include <string>

class PlatformBridge;

class GlobalPlatform {
public:
    static void playAd(bool show);
    static void prepareFullAd();
    static void showFullAd();
    static void showLeaderboards();
    // Whether the bridge has leaderboards of its own to show (a phone's service).
    static bool hasLeaderboards();
    // Whether the player has keys (the menu then says that they play).
    static bool hasKeyboard();
    static void reportScore(const std::string& leaderboardId, int score);
    // Opens the game's configured store page.
    static void jumpToCommentArea();

    static int isZh();                 // 1 when the platform cannot tell
    static std::string getDeviceID();  // empty when the platform cannot tell
    static void incrementAchievement(const std::string& id, int steps);
    static void unlockAchievement(const std::string& id);
    static void showAchievements();
    static void openURL(const std::string& url);
    // Opens the configured page of the publisher's other games.
    static void openAnotherAppsInThisApp();
    // Shares the configured text; both arguments are ignored.
    static void share(int kind, const std::string& text);
    // A deal's link, and a result offered to pass on (see PlatformBridge).
    static std::string dealLink(const std::string& dealId);
    static std::string shareResult(const std::string& text, const std::string& link);
    static std::string askPlayerName(const std::string& current);

    // Kept for the platform side's interface; they do nothing.
    static void showExit();
    static void shareCallback(int result);
    static void sendEmail();
    static void registPush();
    static void startLevel(int level);
    static void finishLevel(int level);
    static void failLevel(int level);
    static std::string getDeviceModel();  // always empty

    // The bridge in use: one set by setBridge, else the JNI bridge when a Java VM is known, else
    // the desktop bridge.
    static PlatformBridge& bridge();
    // Replaces the bridge (not owned); null goes back to the automatic choice.
    static void setBridge(PlatformBridge* bridge);
};
