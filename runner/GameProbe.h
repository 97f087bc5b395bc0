// What automation sees of the running game: the state line, board cells, and taps on what was
// played and called since the last look.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Types.h"
#include "game/platform/PlatformBridge.h"

namespace gf {
class Engine;
class Node;
}  // namespace gf
class BoardLayer;

namespace gf::desktop {

// An audio player that passes every call on to another (or to nothing) and notes the effects
// and the music, for the state line.
class TappedAudio : public Audio {
public:
    explicit TappedAudio(Audio* inner) : inner_(inner) {}
    void preloadEffect(const std::string& f) override { if (inner_) inner_->preloadEffect(f); }
    unsigned playEffect(const std::string& f, bool loop, float pitch, float pan, float gain) override;
    void stopAllEffects() override { if (inner_) inner_->stopAllEffects(); }
    void setEffectsVolume(float v) override { effectsVolume_ = v; if (inner_) inner_->setEffectsVolume(v); }
    float getEffectsVolume() const override { return effectsVolume_; }
    void preloadMusic(const std::string& f) override { if (inner_) inner_->preloadMusic(f); }
    void playMusic(const std::string& f, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override { paused_ = true; if (inner_) inner_->pauseMusic(); }
    void resumeMusic() override { paused_ = false; if (inner_) inner_->resumeMusic(); }
    bool isMusicPlaying() const override { return !music_.empty() && !paused_; }
    void setMusicVolume(float v) override { musicVolume_ = v; if (inner_) inner_->setMusicVolume(v); }
    float getMusicVolume() const override { return musicVolume_; }

    // The effects started since the last call, at most the latest kHeldEffects (a run that never
    // asks, the bot or the monkey, holds no more than that).
    static constexpr std::size_t kHeldEffects = 1000;
    std::vector<std::string> takeEffects() { return std::exchange(effects_, {}); }
    const std::string& musicFile() const { return music_; }
    bool musicLoop() const { return loop_; }
    bool musicPaused() const { return paused_; }

private:
    Audio* inner_;
    std::vector<std::string> effects_;
    unsigned played_ = 0;
    std::string music_;
    bool loop_ = false, paused_ = false;
    float effectsVolume_ = 1, musicVolume_ = 1;
};

// A platform bridge that notes every call (name and arguments) and passes it on.
class TappedPlatform : public PlatformBridge {
public:
    struct Call {
        std::string name;
        std::vector<std::string> args;  // as JSON values
    };
    explicit TappedPlatform(PlatformBridge* inner) : inner_(inner) {}
    void playAd(bool show) override;
    void prepareFullAd() override;
    void showFullAd() override;
    void showLeaderboards() override;
    void reportScore(const std::string& id, int score) override;
    void openURL(const std::string& url) override;
    int isZh() override;
    std::string getDeviceID() override;
    void incrementAchievement(const std::string& id, int steps) override;
    void unlockAchievement(const std::string& id) override;
    void showAchievements() override;
    void share(const std::string& text) override;
    bool hasLeaderboards() override { return inner_ && inner_->hasLeaderboards(); }
    std::string dealLink(const std::string& dealId) override { return inner_ ? inner_->dealLink(dealId) : dealId; }
    std::string shareResult(const std::string& text, const std::string& link) override;
    std::string askPlayerName(const std::string& current) override { return inner_ ? inner_->askPlayerName(current) : current; }
    // The calls since the last time, at most the latest kHeldCalls.
    static constexpr std::size_t kHeldCalls = 1000;
    std::vector<Call> takeCalls() { return std::exchange(calls_, {}); }

private:
    void note(std::string name, std::vector<std::string> args = {});
    PlatformBridge* inner_;
    std::vector<Call> calls_;
};

// The board layer of the running scene, or null.
BoardLayer* runningBoard(Engine& engine);
// "loading", "menu", "casual", "classic", "survive", "result" or "none".
std::string sceneKind(Engine& engine);
// The name of the button the keyboard's focus shows on (the top dialog's, else the screen's), or
// "" when none shows.
std::string focusedButton(Engine& engine);
// The class names of the dialogs open in the running scene, bottom first.
std::vector<std::string> openDialogs(Engine& engine);
// The same dialogs' layers, bottom first; and the running screen's main layer (or null).
std::vector<Node*> openDialogLayers(Engine& engine);
Node* screenLayer(Engine& engine);
// The final score the result dialog shows, when it is the running screen.
std::optional<int> resultFinalScore(Engine& engine);
// One line of JSON: the whole observable state of the game (see the README).
std::string stateLine(Engine& engine, TappedAudio* audio, TappedPlatform* platform);
// The name the state line reports for a node's dynamic type: its class name, or for a screen or a
// dialog the name the automation has always known it by ("GameJieSuanLayer" for the result dialog).
std::string className(const Node* node);

}  // namespace gf::desktop
