// The SDL_mixer audio backend.
#include "engine/sdl/SdlAudio.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/assets/FileSystem.h"
#include "engine/core/Log.h"

namespace gf {

namespace {
constexpr int kChannels = 32;
constexpr float kMinPitch = 0.25f, kMaxPitch = 4.0f;

float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
// The sound or music of a file, decoded the first time it is asked for. A file that is missing or
// cannot be decoded is logged once and stays null (not retried).
template <class T, class Load>
T* loadedOnce(std::unordered_map<std::string, T*>& cache, const std::string& file, const char* what, Load load) {
    auto it = cache.find(file);
    if (it != cache.end()) return it->second;
    T* loaded = nullptr;
    std::string path = FileSystem::fullPath(file);
    if (path.empty()) {
        logPrint(LogPriority::Error, "audio", "missing %s \"%s\"", what, file.c_str());
    } else {
        loaded = load(path.c_str());
        if (!loaded) logPrint(LogPriority::Error, "audio", "cannot decode \"%s\": %s", path.c_str(), Mix_GetError());
    }
    cache[file] = loaded;
    return loaded;
}

}  // namespace

SdlAudio::SdlAudio() {
    open_ = openDevice();
    if (!open_) {
        logPrint(LogPriority::Warn, "audio", "no sound device, not even a silent one: the game runs without sound");
        return;
    }
    int freq = 0, chans = 0;
    Uint16 fmt = 0;
    Mix_QuerySpec(&freq, &fmt, &chans);
    frequency_ = freq;
    format_ = fmt;
    channels_ = chans;
    const char* d = SDL_GetCurrentAudioDriver();
    driver_ = d ? d : "";
    Mix_AllocateChannels(kChannels);
    channelGain_.assign(kChannels, 1.0f);
    Mix_VolumeMusic(mixerVolume(1.0f));
}

bool SdlAudio::openDevice() {
    auto tryOpen = [] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    };
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (tryOpen()) return true;
    logPrint(LogPriority::Warn, "audio", "cannot open the sound device (%s); using a silent one", SDL_GetError());
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    bool ok = tryOpen();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);  // the next player asks for the real device again
    return ok;
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [key, p] : pitched_) Mix_FreeChunk(p.chunk);
    for (auto& [file, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    for (auto& [file, m] : music_)
        if (m) Mix_FreeMusic(m);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudio::mixerVolume(float gain) const {
    return static_cast<int>(std::lround(clamp01(gain) * MIX_MAX_VOLUME));
}

Mix_Chunk* SdlAudio::chunkFor(const std::string& file) {
    return loadedOnce(chunks_, file, "sound", [&](const char* path) {
        auto it = encoded_.find(file);
        if (it == encoded_.end()) return Mix_LoadWAV(path);
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(it->second.data(), static_cast<int>(it->second.size())), 1);
        encoded_.erase(it);
        return chunk;
    });
}

void SdlAudio::preloadEffect(const std::string& file) {
    // A preloaded effect is read but kept as its file's bytes, a tenth of its samples, and decoded
    // when first played (well under a millisecond for the game's short effects): sounds a session
    // never plays cost no memory.
    if (!open_ || chunks_.count(file) || encoded_.count(file)) return;
    std::optional<std::string> bytes = FileSystem::readFile(file);
    if (!bytes || bytes->empty() || bytes->size() > static_cast<std::size_t>(INT32_MAX)) {
        chunkFor(file);  // says what is wrong now
        return;
    }
    encoded_.emplace(file, std::move(*bytes));
}

std::vector<std::uint8_t> SdlAudio::resample(const std::uint8_t* data, std::size_t bytes, int channels,
                                             SDL_AudioFormat format, float pitch) {
    std::vector<std::uint8_t> out;
    bool s16 = format == AUDIO_S16SYS, f32 = format == AUDIO_F32SYS;
    if (channels <= 0 || (!s16 && !f32) || !(pitch > 0)) return std::vector<std::uint8_t>(data, data + bytes);
    std::size_t sampleBytes = s16 ? 2 : 4, frameBytes = sampleBytes * static_cast<std::size_t>(channels);
    std::size_t frames = bytes / frameBytes;
    if (frames == 0) return out;
    auto outFrames = static_cast<std::size_t>(std::floor(static_cast<double>(frames) / pitch));
    out.resize(outFrames * frameBytes);
    auto sample = [&](std::size_t frame, int ch) -> float {
        const std::uint8_t* p = data + frame * frameBytes + static_cast<std::size_t>(ch) * sampleBytes;
        if (s16) {
            std::int16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        float v;
        std::memcpy(&v, p, 4);
        return v;
    };
    // Linear interpolation between the two source frames around each output frame.
    for (std::size_t i = 0; i < outFrames; ++i) {
        double pos = static_cast<double>(i) * pitch;
        auto f0 = static_cast<std::size_t>(pos);
        std::size_t f1 = std::min(f0 + 1, frames - 1);
        auto t = static_cast<float>(pos - static_cast<double>(f0));
        for (int ch = 0; ch < channels; ++ch) {
            float v = sample(f0, ch) * (1 - t) + sample(f1, ch) * t;
            std::uint8_t* q = out.data() + i * frameBytes + static_cast<std::size_t>(ch) * sampleBytes;
            if (s16) {
                auto s = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
                std::memcpy(q, &s, 2);
            } else {
                std::memcpy(q, &v, 4);
            }
        }
    }
    return out;
}

Mix_Chunk* SdlAudio::pitchedChunk(const std::string& file, Mix_Chunk* base, float pitch) {
    int hundredths = static_cast<int>(std::lround(std::clamp(pitch, kMinPitch, kMaxPitch) * 100));
    if (hundredths == 100) return base;
    auto key = std::make_pair(file, hundredths);
    auto it = pitched_.find(key);
    if (it != pitched_.end()) return it->second.chunk;
    Pitched p;
    p.samples = resample(base->abuf, base->alen, channels_, format_, static_cast<float>(hundredths) / 100.0f);
    if (p.samples.empty()) return nullptr;
    // The chunk does not own its samples; they live in `p.samples` as long as the chunk.
    p.chunk = Mix_QuickLoad_RAW(p.samples.data(), static_cast<Uint32>(p.samples.size()));
    if (!p.chunk) return base;
    Mix_VolumeChunk(p.chunk, Mix_VolumeChunk(base, -1));
    return pitched_.emplace(key, std::move(p)).first->second.chunk;
}

unsigned SdlAudio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    if (!open_) return 0;
    float g = clamp01(gain);
    // Silence is not mixed at all: a switched-off effect never reaches the device.
    if (mixerVolume(effectsVolume_ * g) == 0) return 0;
    Mix_Chunk* chunk = chunkFor(file);
    if (!chunk) return 0;
    if (std::isfinite(pitch) && pitch > 0 && std::fabs(pitch - 1.0f) > 0.005f) chunk = pitchedChunk(file, chunk, pitch);
    if (!chunk) return 0;
    int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0) return 0;
    if (static_cast<std::size_t>(ch) >= channelGain_.size()) channelGain_.resize(static_cast<std::size_t>(ch) + 1, 1.0f);
    channelGain_[static_cast<std::size_t>(ch)] = g;
    Mix_Volume(ch, mixerVolume(effectsVolume_ * g));
    float p = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - p)));
    auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + p)));
    Mix_SetPanning(ch, left, right);
    return nextId_++;
}

void SdlAudio::stopAllEffects() {
    if (open_) Mix_HaltChannel(-1);
}

void SdlAudio::setEffectsVolume(float volume) {
    effectsVolume_ = clamp01(volume);
    if (!open_) return;
    for (std::size_t ch = 0; ch < channelGain_.size(); ++ch)
        Mix_Volume(static_cast<int>(ch), mixerVolume(effectsVolume_ * channelGain_[ch]));
}

bool SdlAudio::anyEffectPlaying() const { return open_ && Mix_Playing(-1) > 0; }

Mix_Music* SdlAudio::musicFor(const std::string& file) { return loadedOnce(music_, file, "music", Mix_LoadMUS); }

void SdlAudio::preloadMusic(const std::string& file) {
    if (open_) musicFor(file);
}

void SdlAudio::playMusic(const std::string& file, bool loop) {
    musicFile_ = file;
    musicPaused_ = false;
    musicLoops_ = loop;
    musicSilenced_ = false;
    if (!open_) return;
    Mix_Music* m = musicFor(file);
    if (!m) return;
    if (Mix_PlayMusic(m, loop ? -1 : 1) != 0)
        logPrint(LogPriority::Error, "audio", "cannot play \"%s\": %s", file.c_str(), Mix_GetError());
    Mix_VolumeMusic(mixerVolume(musicVolume_));
    musicLength_ = std::max(0.0, Mix_MusicDuration(m));
    if (mixerVolume(musicVolume_) == 0) silenceMusic();
}

void SdlAudio::stopMusic() {
    musicFile_.clear();
    musicPaused_ = false;
    musicSilenced_ = false;
    if (open_) Mix_HaltMusic();
}

void SdlAudio::pauseMusic() {
    if (musicSilenced_ && !musicPaused_) {
        silencedAt_ = silentPosition();  // the silent clock stops with the music
        silencedTicks_ = SDL_GetTicks64();
    }
    musicPaused_ = true;
    if (open_) Mix_PauseMusic();
}

void SdlAudio::resumeMusic() {
    if (musicSilenced_ && musicPaused_) silencedTicks_ = SDL_GetTicks64();
    musicPaused_ = false;
    if (open_ && !musicSilenced_) Mix_ResumeMusic();
}

bool SdlAudio::isMusicPlaying() const {
    if (musicFile_.empty() || musicPaused_) return false;
    if (musicSilenced_) return musicLoops_ || musicLength_ <= 0 || silentPosition() < musicLength_;
    // A track that could not be loaded, or one that played once to its end, is not playing.
    return !open_ || Mix_PlayingMusic() != 0;
}

void SdlAudio::setMusicVolume(float volume) {
    musicVolume_ = clamp01(volume);
    if (!open_) return;
    Mix_VolumeMusic(mixerVolume(musicVolume_));
    if (mixerVolume(musicVolume_) == 0)
        silenceMusic();
    else
        soundMusicAgain();
}

double SdlAudio::silentPosition() const {
    double at = silencedAt_;
    if (!musicPaused_) at += static_cast<double>(SDL_GetTicks64() - silencedTicks_) / 1000.0;
    return at;
}

void SdlAudio::silenceMusic() {
    if (musicSilenced_ || musicFile_.empty() || Mix_PlayingMusic() == 0) return;
    Mix_Music* m = musicFor(musicFile_);
    const double at = m ? Mix_GetMusicPosition(m) : -1;
    if (at < 0) return;  // a decoder that cannot tell its place plays on unheard
    musicSilenced_ = true;
    silencedAt_ = at;
    silencedTicks_ = SDL_GetTicks64();
    Mix_PauseMusic();
}

void SdlAudio::soundMusicAgain() {
    if (!musicSilenced_) return;
    double at = silentPosition();
    musicSilenced_ = false;
    if (musicLength_ > 0 && at >= musicLength_) {
        if (!musicLoops_) {
            Mix_HaltMusic();  // a track played once ran out while unheard
            return;
        }
        at = std::fmod(at, musicLength_);
    }
    Mix_SetMusicPosition(at);
    if (!musicPaused_) Mix_ResumeMusic();
}

}  // namespace gf
