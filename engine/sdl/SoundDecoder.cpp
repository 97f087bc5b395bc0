// WAV through SDL_LoadWAV_RW and SDL's converter; MP3 through libmpg123, asked for the mixer's
// rate and format so that it resamples itself where a file differs.
#include "engine/sdl/SoundDecoder.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace gf {

namespace {

bool isWav(const std::string& b) { return b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WAVE") == 0; }

// An MP3 file starts with an ID3 tag or a frame header (eleven set bits of sync).
bool isMp3(const std::string& b) {
    if (b.size() >= 3 && b.compare(0, 3, "ID3") == 0) return true;
    return b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && (static_cast<unsigned char>(b[1]) & 0xE0) == 0xE0;
}

std::optional<Pcm> decodeWav(const std::string& bytes, std::string& error) {
    SDL_AudioSpec wav;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, &wav, &buf, &len)) {
        error = SDL_GetError();
        return std::nullopt;
    }
    Pcm pcm;
    pcm.channels = std::min<int>(wav.channels, 2);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, static_cast<Uint8>(pcm.channels),
                          kMixRate) < 0) {
        error = SDL_GetError();
        SDL_FreeWAV(buf);
        return std::nullopt;
    }
    std::vector<Uint8> work(static_cast<std::size_t>(len) * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(work.data(), buf, len);
    SDL_FreeWAV(buf);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        error = SDL_GetError();
        return std::nullopt;
    }
    const std::size_t outBytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : len;
    pcm.samples.resize(outBytes / 2);
    std::memcpy(pcm.samples.data(), work.data(), pcm.samples.size() * 2);
    pcm.samples.resize(pcm.frames() * static_cast<std::size_t>(pcm.channels));  // whole frames only
    if (pcm.samples.empty()) {
        error = "no sound in the file";
        return std::nullopt;
    }
    return pcm;
}

// A decoder handle that gives signed 16-bit samples at the mixer's rate, quietly.
struct Mpg123 {
    mpg123_handle* h = nullptr;
    explicit Mpg123(std::string& error) {
        static const int ready = mpg123_init();
        int err = ready;
        if (err == MPG123_OK) h = mpg123_new(nullptr, &err);
        if (!h) {
            error = mpg123_plain_strerror(err);
            return;
        }
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_format_none(h);
        mpg123_format(h, kMixRate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    ~Mpg123() {
        if (h) mpg123_delete(h);
    }
    Mpg123(const Mpg123&) = delete;
    Mpg123& operator=(const Mpg123&) = delete;
    // The channels of the stream as it will be decoded (0 when it has no frame it can read).
    int channels() {
        long rate = 0;
        int ch = 0, enc = 0;
        if (mpg123_getformat(h, &rate, &ch, &enc) != MPG123_OK) return 0;
        return ch == 1 || ch == 2 ? ch : 0;
    }
};

std::optional<Pcm> decodeMp3(const std::string& bytes, std::string& error) {
    Mpg123 d(error);
    if (!d.h) return std::nullopt;
    if (mpg123_open_feed(d.h) != MPG123_OK ||
        mpg123_feed(d.h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != MPG123_OK) {
        error = mpg123_strerror(d.h);
        return std::nullopt;
    }
    Pcm pcm;
    std::vector<unsigned char> chunk(16384);
    for (;;) {
        std::size_t got = 0;
        int r = mpg123_read(d.h, chunk.data(), chunk.size(), &got);
        if (r == MPG123_NEW_FORMAT) {
            int ch = d.channels();
            if (pcm.channels != 0 && ch != pcm.channels) break;  // a change of channels mid-file ends it
            pcm.channels = ch;
        }
        if (got > 0 && pcm.channels > 0) {
            std::size_t at = pcm.samples.size();
            pcm.samples.resize(at + got / 2);
            std::memcpy(pcm.samples.data() + at, chunk.data(), (got / 2) * 2);
        }
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
            if (pcm.samples.empty()) error = mpg123_strerror(d.h);
            break;
        }
    }
    if (pcm.channels == 0 || pcm.frames() == 0) {
        if (error.empty()) error = "no MPEG audio frame in the file";
        return std::nullopt;
    }
    pcm.samples.resize(pcm.frames() * static_cast<std::size_t>(pcm.channels));
    return pcm;
}

// A WAV track, decoded whole (the game's music is MP3; WAV music is short test tones).
class PcmStream : public MusicStream {
public:
    explicit PcmStream(Pcm pcm) : pcm_(std::move(pcm)) {}
    int channels() const override { return pcm_.channels; }
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        std::size_t n = std::min(frames, pcm_.frames() - at_);
        std::memcpy(out, pcm_.samples.data() + at_ * static_cast<std::size_t>(pcm_.channels),
                    n * static_cast<std::size_t>(pcm_.channels) * 2);
        at_ += n;
        return n;
    }
    bool seek(std::size_t frame) override {
        at_ = std::min(frame, pcm_.frames());
        return true;
    }
    std::size_t length() const override { return pcm_.frames(); }

private:
    Pcm pcm_;
    std::size_t at_ = 0;
};

// An MP3 track read from its file as it plays.
class Mp3Stream : public MusicStream {
public:
    Mp3Stream(const std::string& path, std::string& error) : d_(error) {
        if (!d_.h) return;
        if (mpg123_open(d_.h, path.c_str()) != MPG123_OK) {
            error = mpg123_strerror(d_.h);
            return;
        }
        channels_ = d_.channels();
        if (channels_ == 0) {
            error = "no MPEG audio frame in the file";
            return;
        }
        mpg123_scan(d_.h);  // reads the frames' headers once, for the exact length and seeking
        off_t n = mpg123_length(d_.h);
        length_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    bool ok() const { return channels_ > 0; }
    int channels() const override { return channels_; }
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const std::size_t frameBytes = static_cast<std::size_t>(channels_) * 2;
        auto* dst = reinterpret_cast<unsigned char*>(out);
        std::size_t filled = 0, want = frames * frameBytes;
        while (filled < want) {
            std::size_t got = 0;
            int r = mpg123_read(d_.h, dst + filled, want - filled, &got);
            filled += got;
            if (r == MPG123_NEW_FORMAT && d_.channels() != channels_) break;
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;  // the end, or a fault that ends it
            if (got == 0 && r == MPG123_OK) break;
        }
        return filled / frameBytes;
    }
    bool seek(std::size_t frame) override { return mpg123_seek(d_.h, static_cast<off_t>(frame), SEEK_SET) >= 0; }
    std::size_t length() const override { return length_; }

private:
    Mpg123 d_;
    int channels_ = 0;
    std::size_t length_ = 0;
};

}  // namespace

std::optional<Pcm> decodeSound(const std::string& bytes, std::string& error) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "file too large";
        return std::nullopt;
    }
    if (isWav(bytes)) return decodeWav(bytes, error);
    if (isMp3(bytes)) return decodeMp3(bytes, error);
    error = "neither a WAV nor an MP3 file";
    return std::nullopt;
}

std::unique_ptr<MusicStream> MusicStream::open(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    in.read(head, sizeof head);
    std::string start(head, static_cast<std::size_t>(in.gcount()));
    if (isWav(start)) {
        std::string bytes(start);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::optional<Pcm> pcm = decodeWav(bytes, error);
        if (!pcm) return nullptr;
        return std::make_unique<PcmStream>(std::move(*pcm));
    }
    if (!isMp3(start)) {
        error = in.gcount() > 0 || in.good() ? "neither a WAV nor an MP3 file" : "cannot read the file";
        return nullptr;
    }
    auto s = std::make_unique<Mp3Stream>(path, error);
    if (!s->ok()) return nullptr;
    return s;
}

}  // namespace gf
