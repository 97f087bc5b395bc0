// The audio player on SDL's audio device: our own mixer in the device's callback, effects with
// gain, pan and pitch, one music track decoded as it plays. While nothing sounds the device can
// be closed, so that a still screen runs no audio thread.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/sdl/SoundDecoder.h"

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

    // Whether sound can be played (on a real or a silent device) and the name of SDL's driver.
    bool isOpen() const { return usable_; }
    const std::string& driverName() const { return driver_; }

    void preloadEffect(const std::string& file) override;
    // 0 when nothing is played: a missing or undecodable file, effect volume or gain 0, or every
    // voice busy. `pitch` resamples the effect (0.25 to 4; 2 is an octave up and half as long).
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

    // Whether any effect is sounding (a loop switched off to volume 0 counts: it plays unheard).
    bool anyEffectPlaying() const;

    // Seconds until nothing more will be heard: 0 when silent now, a very large number while
    // music or a heard loop plays. The device's own buffers are counted in.
    double silentIn() const;
    // Whether SDL's audio device, and so its thread, is running now.
    bool deviceRunning() const { return device_ != 0; }
    // Closes the device while nothing is heard (silentIn() is 0), so that no audio thread wakes;
    // the next sound opens it again. Unheard effects that would end by themselves are dropped;
    // a loop at volume 0 stays, waiting where it was.
    void closeWhileSilent();

    // Resamples interleaved frames of `channels` samples in `format` (signed 16-bit or 32-bit
    // float; other formats come back unchanged) so they play `pitch` times faster.
    static std::vector<std::uint8_t> resample(const std::uint8_t* data, std::size_t bytes, int channels,
                                              SDL_AudioFormat format, float pitch);

private:
    using Sound = std::shared_ptr<const Pcm>;
    struct Voice {
        Sound sound;
        std::size_t at = 0;  // the next frame
        bool loop = false;
        float gain = 1.0f, left = 1.0f, right = 1.0f;  // the play's own gain, and its pan per side
    };

    bool openDevice();
    bool ensureDevice();  // opens the device again after closeWhileSilent()
    bool reportOpenFailure_ = true;  // a device that cannot be opened is logged (not while the first open falls back)
    static void callback(void* self, Uint8* stream, int len);
    void mix(std::int16_t* out, std::size_t frames);
    void mixMusic(std::int32_t* acc, std::size_t frames);
    bool musicHeard() const;  // under the device's lock, or with the device closed

    Sound soundFor(const std::string& file);
    Sound pitchedSound(const std::string& file, const Sound& base, float pitch);
    MusicStream* musicFor(const std::string& file);

    bool usable_ = false;
    std::string driver_;
    SDL_AudioDeviceID device_ = 0;
    std::uint32_t bufferFrames_ = 0;  // the device's buffer, in frames

    std::unordered_map<std::string, Sound> sounds_;  // null: the file is missing or bad (not retried)
    std::unordered_map<std::string, std::string> encoded_;  // preloaded, not yet played: the file's bytes
    std::map<std::pair<std::string, int>, Sound> pitched_;  // keyed by pitch in hundredths
    std::unordered_map<std::string, std::unique_ptr<MusicStream>> music_;  // null: missing or bad

    // Shared with the device's thread (under its lock).
    std::vector<Voice> voices_;
    std::vector<std::int32_t> acc_;      // the mix of one buffer, both channels interleaved
    std::vector<std::int16_t> musicBuf_;  // one buffer of the music's frames
    std::size_t silentBuffers_ = 0;      // buffers mixed since the last one with anything heard
    float effectsVolume_ = 1.0f, musicVolume_ = 1.0f;
    MusicStream* track_ = nullptr;  // the track started last, while it has frames to play
    bool musicPaused_ = false;
    bool musicLoops_ = false;
    bool musicSilenced_ = false;
    unsigned nextId_ = 1;

    std::string musicFile_;  // the track started last; empty once stopped

    // Music at volume 0 keeps playing for the game but is not decoded: the mixer leaves it, and
    // the place it would have reached is counted here, so that it goes on from there once it is
    // heard again.
    void silenceMusic();
    void soundMusicAgain();
    double silentPosition() const;  // seconds into the track it would be now
    double silencedAt_ = 0;        // the track's position when it fell silent, in seconds
    std::uint64_t silencedTicks_ = 0;  // SDL_GetTicks64() then (or when the game resumed it)
    std::size_t musicAt_ = 0;      // frames of the track played (as the mixer counts)
};

}  // namespace gf
