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
// and whether the file had no alpha at all.
struct DecodedPicture {
    SDL_Surface* pixels = nullptr;
    bool opaque = false;
    std::string error;
};

// Reads and decodes a picture file into 32-bit ARGB here and now.
DecodedPicture decodePicture(const std::string& path);

class SdlPictureDecoder {
public:
    static SdlPictureDecoder& instance();
    ~SdlPictureDecoder();
    SdlPictureDecoder(const SdlPictureDecoder&) = delete;
    SdlPictureDecoder& operator=(const SdlPictureDecoder&) = delete;

    // Starts decoding the file in the background (again, when it was decoded before).
    void request(const std::string& path);
    // The picture of the file, which the caller then owns: the background result (waited for
    // while it is being decoded), or decoded here when it was not asked for or has not started.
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
    };
    void run();

    mutable std::mutex mutex_;
    std::condition_variable work_, finished_;
    std::deque<std::string> queue_;
    std::unordered_map<std::string, Entry> entries_;
    static constexpr int kWorkers = 2;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

}  // namespace gf
