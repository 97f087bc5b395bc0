// What GlobalPlatform sends its requests through: the JNI bridge into the platform's Java side,
// or the desktop bridge when there is no Java VM.
#pragma once

#include <string>

class PlatformBridge {
public:
    virtual ~PlatformBridge() = default;
    virtual void playAd(bool show) = 0;
    virtual void prepareFullAd() = 0;
    virtual void showFullAd() = 0;
    virtual void showLeaderboards() = 0;
    virtual void reportScore(const std::string& leaderboardId, int score) = 0;
    virtual void openURL(const std::string& url) = 0;
    // 1 when the platform cannot tell.
    virtual int isZh() = 0;
    // Empty when the platform cannot tell.
    virtual std::string getDeviceID() = 0;
    virtual void incrementAchievement(const std::string& id, int steps) = 0;
    virtual void unlockAchievement(const std::string& id) = 0;
    virtual void showAchievements() = 0;
    virtual void share(const std::string& text) = 0;
    // Whether the platform shows leaderboards of its own (a phone's service); without them the
    // game shows its own high-score tables.
    virtual bool hasLeaderboards() { return false; }
    // Whether the player has keys to play with (a computer; not a phone), so that the menu says so.
    virtual bool hasKeyboard() { return true; }
    // What a player gives a friend to open the same deal: the page's own address with the deal
    // id in it on the web, the id itself (what --deal and the deal dialog take) elsewhere.
    virtual std::string dealLink(const std::string& dealId) { return dealId; }
    // Offers a result and its link to the player to pass on: the system's share sheet where the
    // platform has one, else the text and the link onto the clipboard. Returns how it went:
    // "shared", "copied" (or "" when nothing happened).
    virtual std::string shareResult(const std::string& text, const std::string& link);
    // Asks the player for the name their games go under on the leaderboards (the page's prompt);
    // `current` when the platform has no way to ask (the desktop takes --player-name).
    virtual std::string askPlayerName(const std::string& current) { return current; }
};
