// The audio player the game talks to: sound effects and one background music track.
#pragma once

#include <string>

namespace gf {

class Audio {
public:
    virtual ~Audio() = default;

    virtual void preloadEffect(const std::string& file) = 0;
    // Plays an effect; returns an id (0 when nothing could be played).
    virtual unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                float gain = 1.0f) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;  // 0 to 1
    virtual float getEffectsVolume() const = 0;

    virtual void preloadMusic(const std::string& file) = 0;
    virtual void playMusic(const std::string& file, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;  // 0 to 1
    virtual float getMusicVolume() const = 0;
};

}  // namespace gf
