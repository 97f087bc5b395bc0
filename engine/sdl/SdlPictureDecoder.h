// Decodes pictures on a worker thread as soon as the game names them, so that the frame that
// first draws one waits only for what is left of its decoding (mostly nothing). The pixels are
// the same as when they are decoded at the moment of drawing: a frame never draws a picture
// before it is decoded.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace gf {

// A decoded picture: 32-bit ARGB pixels (null when the file cannot be decoded, with the reason),
// whether the file had no alpha at all, and the scale it was reduced to (its pixels across and
// down per pixel of the file; 1 when it was kept whole).
struct DecodedPicture {
    SDL_Surface* pixels = nullptr;
    bool opaque = false;
    std::string error;
    float scale = 1.0f;             // what it was asked to be reduced to
    float scaleX = 1.0f, scaleY = 1.0f;  // what it was: its size over the file's, across and down
};

// Reads and decodes a picture file into 32-bit ARGB here and now; a `scale` below 1 reduces it
// to that share of its size (rounded up to whole pixels).
DecodedPicture decodePicture(const std::string& path, float scale = 1.0f);

// A new w × h picture of the ARGB picture `source`, each of its pixels the average of the part
// of `source` it covers (weighted by alpha, so that transparent pixels lend no colour); null
// when it cannot be made.
SDL_Surface* reducePicture(SDL_Surface* source, int w, int h);

class SdlPictureDecoder {
public:
    static SdlPictureDecoder& instance();
    ~SdlPictureDecoder();
    SdlPictureDecoder(const SdlPictureDecoder&) = delete;
    SdlPictureDecoder& operator=(const SdlPictureDecoder&) = delete;

    // Pictures are decoded reduced to this scale (1: whole); a picture decoded at another scale
    // than the one asked for when it is taken is decoded again.
    void setScale(float scale);
    float scale() const;
    // Starts decoding the file in the background (again, when it was decoded before); `pixels`
    // is its size when known (large pictures are decoded one at a time).
    void request(const std::string& path, long pixels = 0);
    // The picture of the file, which the caller then owns, at the decoder's scale: the
    // background result (waited for while it is being decoded), or decoded here when it was not
    // asked for, has not started or was decoded at another scale.
    DecodedPicture take(const std::string& path);
    // Pictures decoded or waiting, not yet taken.
    std::size_t pending() const;
    // Waits until the workers have decoded every picture asked for and not yet taken, so that
    // a test knows which of the two ways a picture came.
    void waitUntilDecoded();

private:
    SdlPictureDecoder() = default;
    struct Entry {
        DecodedPicture picture;
        bool started = false, done = false;
        long pixels = 0;
    };
    static constexpr long kLargePixels = 512L * 1024;
    std::mutex large_;  // held by the worker decoding a large picture
    void run();

    mutable std::mutex mutex_;
    std::condition_variable work_, finished_;
    std::deque<std::string> queue_;
    std::unordered_map<std::string, Entry> entries_;
    static constexpr int kWorkers = 2;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
    float scale_ = 1.0f;
};

}  // namespace gf
