// The SDL_mixer audio backend: effects on mixer channels with gain, pan and pitch; one music track.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/audio/Audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace gf {

class SdlAudio : public Audio {
public:
    // Opens the sound device. Without one (a machine with no sound card, CI) it falls back to
    // SDL's silent "dummy" device so that the game runs on; if even that fails every call is
    // accepted and nothing is heard.
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Whether the mixer runs (on a real or a silent device) and the name of SDL's driver.
    bool isOpen() const { return open_; }
    const std::string& driverName() const { return driver_; }

    void preloadEffect(const std::string& file) override;
    // 0 when nothing is played: a missing or undecodable file, effect volume or gain 0, or every
    // channel busy. `pitch` resamples the effect (0.25 to 4; 2 is an octave up and half as long).
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override { return effectsVolume_; }

    void preloadMusic(const std::string& file) override;
    void playMusic(const std::string& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;
    float getMusicVolume() const override { return musicVolume_; }

    // Whether any effect channel is sounding.
    bool anyEffectPlaying() const;

    // Resamples interleaved frames of `channels` samples in `format` (signed 16-bit or 32-bit
    // float; other formats come back unchanged) so they play `pitch` times faster.
    static std::vector<std::uint8_t> resample(const std::uint8_t* data, std::size_t bytes, int channels,
                                              SDL_AudioFormat format, float pitch);

private:
    struct Pitched {
        Mix_Chunk* chunk = nullptr;
        std::vector<std::uint8_t> samples;  // the chunk plays from here
    };
    bool openDevice();
    Mix_Chunk* chunkFor(const std::string& file);
    Mix_Chunk* pitchedChunk(const std::string& file, Mix_Chunk* base, float pitch);
    Mix_Music* musicFor(const std::string& file);
    int mixerVolume(float gain) const;

    bool open_ = false;
    std::string driver_;
    int frequency_ = 0, channels_ = 0;
    SDL_AudioFormat format_ = 0;

    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // null: the file is missing or bad (not retried)
    std::unordered_map<std::string, std::string> encoded_;  // preloaded, not yet played: the file's bytes
    std::map<std::pair<std::string, int>, Pitched> pitched_;  // keyed by pitch in hundredths
    std::unordered_map<std::string, Mix_Music*> music_;
    std::vector<float> channelGain_;
    float effectsVolume_ = 1.0f, musicVolume_ = 1.0f;
    unsigned nextId_ = 1;

    std::string musicFile_;  // the track started last; empty once stopped
    bool musicPaused_ = false;
    bool musicLoops_ = false;

    // Music at volume 0 keeps playing for the game but is not decoded: the mixer's stream is
    // paused, and the place it would have reached is counted here, so that it goes on from there
    // once it is heard again.
    void silenceMusic();
    void soundMusicAgain();
    double silentPosition() const;  // seconds into the track it would be now
    bool musicSilenced_ = false;
    double silencedAt_ = 0;        // the track's position when it fell silent, in seconds
    std::uint64_t silencedTicks_ = 0;  // SDL_GetTicks64() then (or when the game resumed it)
    double musicLength_ = 0;       // seconds; 0 when the decoder cannot tell
};

}  // namespace gf
