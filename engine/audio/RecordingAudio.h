// An audio player that makes no sound and remembers every call, so tests can ask what was heard.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/Audio.h"

namespace gf {

class RecordingAudio : public Audio {
public:
    struct Effect {
        std::string file;
        bool loop;
        float pitch, pan, gain;
    };

    void preloadEffect(const std::string& file) override { preloadedEffects.push_back(file); }
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopAllEffects() override { ++stopAllEffectsCount; }
    void setEffectsVolume(float v) override { effectsVolume = v; }
    float getEffectsVolume() const override { return effectsVolume; }

    void preloadMusic(const std::string& file) override { preloadedMusic.push_back(file); }
    void playMusic(const std::string& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override { musicPaused = true; }
    void resumeMusic() override { musicPaused = false; }
    bool isMusicPlaying() const override { return !musicFile.empty() && !musicPaused; }
    void setMusicVolume(float v) override { musicVolume = v; }
    float getMusicVolume() const override { return musicVolume; }

    // The effect files played so far, in order.
    std::vector<std::string> effectFiles() const;
    int countEffect(const std::string& file) const;
    void clear() { effects.clear(); }

    std::vector<Effect> effects;
    std::vector<std::string> preloadedEffects, preloadedMusic;
    std::string musicFile;  // empty when no music is playing
    bool musicLoop = false;
    bool musicPaused = false;
    int musicStarts = 0;
    int stopAllEffectsCount = 0;
    float effectsVolume = 1.0f;
    float musicVolume = 1.0f;
};

}  // namespace gf
