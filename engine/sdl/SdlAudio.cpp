// The mixer on SDL's audio device.
#include "engine/sdl/SdlAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include "engine/assets/FileSystem.h"
#include "engine/core/Log.h"

namespace gf {

namespace {
constexpr std::size_t kVoices = 32;
// 4096 frames: 93 ms a buffer, so that the device's thread wakes 11 times a second while the
// music plays (at 1024 frames, 43 wakes cost twice the music's decoding); an effect starts up to
// one buffer after its call.
constexpr Uint16 kBufferFrames = 4096;
constexpr float kMinPitch = 0.25f, kMaxPitch = 4.0f;
// A gain below half a step of the old 0 to 128 mixer scale is silence: nothing is mixed.
constexpr float kInaudible = 0.5f / 128.0f;
constexpr double kForever = std::numeric_limits<double>::max();

float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
bool audible(float gain) { return gain >= kInaudible; }

// Holds the device's lock, so that its thread mixes either before or after a change (no-op while
// the device is closed: no thread runs then).
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID d) : d_(d) {
        if (d_) SDL_LockAudioDevice(d_);
    }
    ~DeviceLock() {
        if (d_) SDL_UnlockAudioDevice(d_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID d_;
};

// A gain as a multiplier of 2^15 (1.0 is 32768).
std::int32_t fixedGain(float g) { return static_cast<std::int32_t>(std::lround(std::clamp(g, 0.0f, 1.0f) * 32768.0f)); }

// Adds `frames` frames of `src` (mono or stereo) into the stereo mix at the two gains (2^15 is 1).
void addInto(std::int32_t* acc, const std::int16_t* src, int channels, std::size_t frames, std::int32_t left,
             std::int32_t right) {
    if (channels == 1) {
        for (std::size_t k = 0; k < frames; ++k) {
            const std::int32_t s = src[k];
            acc[2 * k] += (s * left) >> 15;
            acc[2 * k + 1] += (s * right) >> 15;
        }
    } else {
        for (std::size_t k = 0; k < frames; ++k) {
            acc[2 * k] += (src[2 * k] * left) >> 15;
            acc[2 * k + 1] += (src[2 * k + 1] * right) >> 15;
        }
    }
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library prints a dozen lines of its own to the terminal when it finds no sound card,
// before SDL falls back to a silent device; the game says it once itself. The library is the
// one SDL loads (it opens it by the same name), so its error handler is set before SDL asks.
void quietenAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;  // no ALSA: nothing to quieten (the handle stays open for SDL)
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&quietAlsaError);
}
#else
void quietenAlsa() {}
#endif

}  // namespace

SdlAudio::SdlAudio() {
    quietenAlsa();
    usable_ = openDevice();
    if (!usable_) {
        logPrint(LogPriority::Warn, "audio", "no sound device, not even a silent one: the game runs without sound");
        return;
    }
    const char* d = SDL_GetCurrentAudioDriver();
    driver_ = d ? d : "";
}

bool SdlAudio::openDevice() {
    auto tryOpen = [this] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (ensureDevice()) return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    };
    usable_ = true;  // for ensureDevice
    reportOpenFailure_ = false;  // the warning below says it, once
    const bool opened = tryOpen();
    reportOpenFailure_ = true;
    if (opened) return true;
    logPrint(LogPriority::Warn, "audio", "cannot open the sound device (%s); using a silent one", SDL_GetError());
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    bool ok = tryOpen();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);  // the next player asks for the real device again
    return ok;
}

bool SdlAudio::ensureDevice() {
    if (device_ || !usable_) return device_ != 0;
    // Signed 16-bit stereo at the mixer's rate, whatever the device is: SDL converts.
    SDL_AudioSpec want{}, have{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    SDL_AudioDeviceID d = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (d == 0) {
        if (reportOpenFailure_) logPrint(LogPriority::Error, "audio", "cannot open the sound device: %s", SDL_GetError());
        return false;
    }
    bufferFrames_ = have.samples > 0 ? have.samples : kBufferFrames;
    acc_.assign(static_cast<std::size_t>(bufferFrames_) * 2, 0);
    musicBuf_.assign(static_cast<std::size_t>(bufferFrames_) * 2, 0);
    silentBuffers_ = 0;
    device_ = d;
    SDL_PauseAudioDevice(device_, 0);  // opened paused: the callback starts now
    return true;
}

SdlAudio::~SdlAudio() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (usable_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::callback(void* self, Uint8* stream, int len) {
    auto* a = static_cast<SdlAudio*>(self);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    auto frames = static_cast<std::size_t>(len > 0 ? len : 0) / 4;
    while (frames > 0) {
        std::size_t n = std::min<std::size_t>(frames, a->bufferFrames_);
        a->mix(out, n);
        out += 2 * n;
        frames -= n;
    }
}

void SdlAudio::mix(std::int16_t* out, std::size_t frames) {
    std::int32_t* acc = acc_.data();
    std::fill(acc, acc + 2 * frames, 0);
    bool heard = false;
    for (Voice& v : voices_) {
        const Pcm& p = *v.sound;
        const std::size_t total = p.frames();
        if (total == 0) continue;  // never made so, but a loop of nothing would never end
        const float g = effectsVolume_ * v.gain;
        const bool mixed = audible(g);
        heard = heard || mixed;
        for (std::size_t i = 0; i < frames;) {
            if (v.at >= total) {
                if (!v.loop) break;
                v.at = 0;
            }
            std::size_t n = std::min(frames - i, total - v.at);
            if (mixed)
                addInto(acc + 2 * i, p.samples.data() + v.at * static_cast<std::size_t>(p.channels), p.channels, n,
                        fixedGain(g * v.left), fixedGain(g * v.right));
            v.at += n;
            i += n;
        }
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return !v.loop && v.at >= v.sound->frames(); }),
                  voices_.end());
    if (musicHeard()) {
        heard = true;
        mixMusic(acc, frames);
    }
    if (!heard) {
        ++silentBuffers_;
        std::memset(out, 0, frames * 4);
        return;
    }
    silentBuffers_ = 0;
    for (std::size_t k = 0; k < 2 * frames; ++k)
        out[k] = static_cast<std::int16_t>(std::clamp<std::int32_t>(acc[k], -32768, 32767));
}

bool SdlAudio::musicHeard() const { return track_ && !musicPaused_ && !musicSilenced_ && audible(musicVolume_); }

void SdlAudio::mixMusic(std::int32_t* acc, std::size_t frames) {
    const int ch = track_->channels();
    const std::int32_t gain = fixedGain(musicVolume_);
    for (std::size_t i = 0; i < frames && track_;) {
        std::size_t got = track_->read(musicBuf_.data(), frames - i);
        addInto(acc + 2 * i, musicBuf_.data(), ch, got, gain, gain);
        i += got;
        musicAt_ += got;
        if (i == frames) break;
        // The end of the track: round again when it loops (and has any sound), else it is over.
        if (musicLoops_ && musicAt_ > 0 && track_->seek(0)) {
            musicAt_ = 0;
        } else {
            track_ = nullptr;
        }
    }
}

double SdlAudio::silentIn() const {
    if (!device_) return 0;
    DeviceLock lock(device_);
    double longest = 0;
    if (musicHeard()) return kForever;
    for (const Voice& v : voices_) {
        if (!audible(effectsVolume_ * v.gain)) continue;
        if (v.loop) return kForever;
        longest = std::max(longest, static_cast<double>(v.sound->frames() - v.at) / kMixRate);
    }
    // What was mixed last is still in the device's buffers: two buffers of silence after it.
    const std::size_t pending = silentBuffers_ >= 2 ? 0 : 2 - silentBuffers_;
    if (longest == 0 && pending == 0) return 0;
    return longest + static_cast<double>(pending * bufferFrames_) / kMixRate;
}

void SdlAudio::closeWhileSilent() {
    if (!device_ || silentIn() > 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.loop; }), voices_.end());
}

SdlAudio::Sound SdlAudio::soundFor(const std::string& file) {
    auto it = sounds_.find(file);
    if (it != sounds_.end()) return it->second;
    // The sound of a file, decoded the first time it is played. A file that is missing or cannot
    // be decoded is logged once and stays null (not retried).
    Sound sound;
    std::optional<std::string> bytes;
    auto pre = encoded_.find(file);
    if (pre != encoded_.end()) {
        bytes = std::move(pre->second);
        encoded_.erase(pre);
    } else {
        bytes = FileSystem::readFile(file);
    }
    if (!bytes) {
        logPrint(LogPriority::Error, "audio", "missing sound \"%s\"", file.c_str());
    } else {
        std::string error;
        if (std::optional<Pcm> pcm = decodeSound(*bytes, error))
            sound = std::make_shared<const Pcm>(std::move(*pcm));
        else
            logPrint(LogPriority::Error, "audio", "cannot decode \"%s\": %s", file.c_str(), error.c_str());
    }
    sounds_[file] = sound;
    return sound;
}

void SdlAudio::preloadEffect(const std::string& file) {
    // A preloaded effect is read but kept as its file's bytes, a tenth of its samples, and decoded
    // when first played (well under a millisecond for the game's short effects): sounds a session
    // never plays cost no memory.
    if (!usable_ || sounds_.count(file) || encoded_.count(file)) return;
    std::optional<std::string> bytes = FileSystem::readFile(file);
    if (!bytes || bytes->empty()) {
        soundFor(file);  // says what is wrong now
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

SdlAudio::Sound SdlAudio::pitchedSound(const std::string& file, const Sound& base, float pitch) {
    int hundredths = static_cast<int>(std::lround(std::clamp(pitch, kMinPitch, kMaxPitch) * 100));
    if (hundredths == 100) return base;
    auto key = std::make_pair(file, hundredths);
    auto it = pitched_.find(key);
    if (it != pitched_.end()) return it->second;
    auto bytes = resample(reinterpret_cast<const std::uint8_t*>(base->samples.data()), base->samples.size() * 2,
                          base->channels, AUDIO_S16SYS, static_cast<float>(hundredths) / 100.0f);
    if (bytes.empty()) return nullptr;
    Pcm p;
    p.channels = base->channels;
    p.samples.resize(bytes.size() / 2);
    std::memcpy(p.samples.data(), bytes.data(), p.samples.size() * 2);
    return pitched_.emplace(key, std::make_shared<const Pcm>(std::move(p))).first->second;
}

unsigned SdlAudio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    if (!usable_) return 0;
    float g = clamp01(gain);
    // Silence is not mixed at all: a switched-off effect never reaches the device.
    if (!audible(effectsVolume_ * g)) return 0;
    Sound sound = soundFor(file);
    if (!sound) return 0;
    if (std::isfinite(pitch) && pitch > 0 && std::fabs(pitch - 1.0f) > 0.005f) sound = pitchedSound(file, sound, pitch);
    if (!sound || !ensureDevice()) return 0;
    Voice v;
    v.sound = std::move(sound);
    v.loop = loop;
    v.gain = g;
    float p = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    v.left = std::min(1.0f, 1.0f - p);
    v.right = std::min(1.0f, 1.0f + p);
    DeviceLock lock(device_);
    if (voices_.size() >= kVoices) return 0;
    voices_.push_back(std::move(v));
    return nextId_++;
}

void SdlAudio::stopAllEffects() {
    DeviceLock lock(device_);
    voices_.clear();
}

void SdlAudio::setEffectsVolume(float volume) {
    {
        DeviceLock lock(device_);
        effectsVolume_ = clamp01(volume);
    }
    // A loop kept while unheard with the device closed is heard again.
    if (audible(effectsVolume_) && !voices_.empty()) ensureDevice();
}

bool SdlAudio::anyEffectPlaying() const {
    DeviceLock lock(device_);
    return !voices_.empty();
}

MusicStream* SdlAudio::musicFor(const std::string& file) {
    auto it = music_.find(file);
    if (it != music_.end()) return it->second.get();
    std::unique_ptr<MusicStream> stream;
    std::string path = FileSystem::fullPath(file);
    if (path.empty()) {
        logPrint(LogPriority::Error, "audio", "missing music \"%s\"", file.c_str());
    } else {
        std::string error;
        stream = MusicStream::open(path, error);
        if (!stream) logPrint(LogPriority::Error, "audio", "cannot decode \"%s\": %s", path.c_str(), error.c_str());
    }
    return music_.emplace(file, std::move(stream)).first->second.get();
}

void SdlAudio::preloadMusic(const std::string& file) {
    if (usable_) musicFor(file);
}

void SdlAudio::playMusic(const std::string& file, bool loop) {
    musicFile_ = file;
    MusicStream* s = usable_ ? musicFor(file) : nullptr;
    {
        DeviceLock lock(device_);
        musicPaused_ = false;
        musicLoops_ = loop;
        musicSilenced_ = false;
        musicAt_ = 0;
        track_ = s && s->seek(0) ? s : nullptr;
    }
    if (!track_) return;
    if (!audible(musicVolume_))
        silenceMusic();
    else
        ensureDevice();
}

void SdlAudio::stopMusic() {
    musicFile_.clear();
    DeviceLock lock(device_);
    track_ = nullptr;
    musicPaused_ = false;
    musicSilenced_ = false;
}

void SdlAudio::pauseMusic() {
    if (musicSilenced_ && !musicPaused_) {
        silencedAt_ = silentPosition();  // the silent clock stops with the music
        silencedTicks_ = SDL_GetTicks64();
    }
    DeviceLock lock(device_);
    musicPaused_ = true;
}

void SdlAudio::resumeMusic() {
    if (musicSilenced_ && musicPaused_) silencedTicks_ = SDL_GetTicks64();
    {
        DeviceLock lock(device_);
        musicPaused_ = false;
    }
    if (musicHeard()) ensureDevice();
}

bool SdlAudio::isMusicPlaying() const {
    if (musicFile_.empty() || musicPaused_) return false;
    if (!usable_) return true;  // nothing is heard, but the game's music goes on
    DeviceLock lock(device_);
    if (musicSilenced_) {
        const double length = track_ ? static_cast<double>(track_->length()) / kMixRate : 0;
        return track_ && (musicLoops_ || length <= 0 || silentPosition() < length);
    }
    // A track that could not be loaded, or one that played once to its end, is not playing.
    return track_ != nullptr;
}

void SdlAudio::setMusicVolume(float volume) {
    {
        DeviceLock lock(device_);
        musicVolume_ = clamp01(volume);
    }
    if (!usable_) return;
    if (!audible(musicVolume_))
        silenceMusic();
    else
        soundMusicAgain();
    if (musicHeard()) ensureDevice();
}

double SdlAudio::silentPosition() const {
    double at = silencedAt_;
    if (!musicPaused_) at += static_cast<double>(SDL_GetTicks64() - silencedTicks_) / 1000.0;
    return at;
}

void SdlAudio::silenceMusic() {
    DeviceLock lock(device_);
    if (musicSilenced_ || !track_) return;
    musicSilenced_ = true;
    silencedAt_ = static_cast<double>(musicAt_) / kMixRate;
    silencedTicks_ = SDL_GetTicks64();
}

void SdlAudio::soundMusicAgain() {
    DeviceLock lock(device_);
    if (!musicSilenced_) return;
    musicSilenced_ = false;
    if (!track_) return;
    double at = silentPosition();
    const double length = static_cast<double>(track_->length()) / kMixRate;
    if (length > 0 && at >= length) {
        if (!musicLoops_) {
            track_ = nullptr;  // a track played once ran out while unheard
            return;
        }
        at = std::fmod(at, length);
    }
    auto frame = static_cast<std::size_t>(at * kMixRate);
    musicAt_ = track_->seek(frame) ? frame : 0;
}

}  // namespace gf
