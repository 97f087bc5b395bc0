// Decoding the game's sounds for the mixer: WAV through SDL's own reader, MP3 through libmpg123,
// both to signed 16-bit samples at the mixer's rate, mono or stereo as the file is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gf {

// The mixer's rate: every sound is decoded or converted to it.
constexpr int kMixRate = 44100;

// Interleaved signed 16-bit frames at kMixRate.
struct Pcm {
    int channels = 0;  // 1 or 2
    std::vector<std::int16_t> samples;
    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// A whole sound decoded from its file's bytes; nothing (and `error` says why) when the bytes are
// not a WAV or MP3 file with at least one frame of sound in it.
std::optional<Pcm> decodeSound(const std::string& bytes, std::string& error);

// A music track decoded as it plays, a buffer at a time.
class MusicStream {
public:
    // MP3 is read from the file as it plays; WAV is decoded whole at once.
    static std::unique_ptr<MusicStream> open(const std::string& path, std::string& error);
    virtual ~MusicStream() = default;
    virtual int channels() const = 0;
    // Decodes up to `frames` frames into `out`; fewer only at the end of the track (or at a
    // fault, which ends it).
    virtual std::size_t read(std::int16_t* out, std::size_t frames) = 0;
    // Goes to a frame from the start; false when the decoder cannot.
    virtual bool seek(std::size_t frame) = 0;
    virtual std::size_t length() const = 0;  // in frames; 0 when unknown
};

}  // namespace gf
