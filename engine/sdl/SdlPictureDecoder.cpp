// The background picture decoder.
#include "engine/sdl/SdlPictureDecoder.h"

#include <SDL_image.h>

#include <algorithm>

namespace gf {

DecodedPicture decodePicture(const std::string& path) {
    DecodedPicture out;
    SDL_Surface* pixels = IMG_Load(path.c_str());
    if (!pixels) {
        out.error = IMG_GetError();
        return out;
    }
    // Kept as 32-bit ARGB whatever the file holds: SDL's software renderer blends that format
    // into its target on a fast path, while a picture without alpha (a JPEG) would take a slow,
    // general one. A picture without alpha is marked opaque, so that an untinted copy of it
    // needs no blending at all.
    const SDL_PixelFormat* f = pixels->format;
    out.opaque = !SDL_ISPIXELFORMAT_ALPHA(f->format) && !SDL_ISPIXELFORMAT_INDEXED(f->format) && f->Amask == 0 &&
                 !SDL_HasColorKey(pixels);
    if (f->format != SDL_PIXELFORMAT_ARGB8888) {
        if (SDL_Surface* converted = SDL_ConvertSurfaceFormat(pixels, SDL_PIXELFORMAT_ARGB8888, 0)) {
            SDL_FreeSurface(pixels);
            pixels = converted;
        }
    }
    out.pixels = pixels;
    return out;
}

SdlPictureDecoder& SdlPictureDecoder::instance() {
    static SdlPictureDecoder decoder;
    return decoder;
}

SdlPictureDecoder::~SdlPictureDecoder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    work_.notify_all();
    for (auto& w : workers_) w.join();
    for (auto& [path, e] : entries_)
        if (e.picture.pixels) SDL_FreeSurface(e.picture.pixels);
}

void SdlPictureDecoder::request(const std::string& path) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A build without threads (the browser's) decodes each picture in take(), when it is drawn.
    (void)path;
    return;
#endif
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        auto it = entries_.find(path);
        if (it != entries_.end()) {
            if (!it->second.done) return;  // on its way
            if (it->second.picture.pixels) SDL_FreeSurface(it->second.picture.pixels);
            entries_.erase(it);  // the file may have changed since: decode it again
        }
        entries_.emplace(path, Entry{});
        queue_.push_back(path);
        // Two workers: the first frames name a background and a sprite sheet together.
        if (workers_.empty())
            for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { run(); });
    }
    work_.notify_one();
}

DecodedPicture SdlPictureDecoder::take(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end() || !it->second.started) {
        // Never asked for, or still waiting its turn: decoding it here is quickest.
        if (it != entries_.end()) {
            entries_.erase(it);
            std::erase(queue_, path);
        }
        lock.unlock();
        return decodePicture(path);
    }
    finished_.wait(lock, [&] { return entries_.at(path).done; });
    it = entries_.find(path);
    DecodedPicture out = std::move(it->second.picture);
    entries_.erase(it);
    return out;
}

std::size_t SdlPictureDecoder::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

void SdlPictureDecoder::waitUntilDecoded() {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] {
        return std::all_of(entries_.begin(), entries_.end(), [](const auto& e) { return e.second.done; });
    });
}

void SdlPictureDecoder::run() {
    // SDL keeps per-thread state (the last error message, which every failed decode sets) and
    // frees it by itself only in threads it started. A worker is a thread of ours, so it frees
    // that state as its last act, whichever way it leaves.
    struct ReleaseSdlThreadState {
        ~ReleaseSdlThreadState() { SDL_TLSCleanup(); }
    } release;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        std::string path = std::move(queue_.front());
        queue_.pop_front();
        entries_.at(path).started = true;
        lock.unlock();
        DecodedPicture picture = decodePicture(path);
        lock.lock();
        Entry& e = entries_.at(path);
        e.picture = std::move(picture);
        e.done = true;
        finished_.notify_all();
    }
}

}  // namespace gf
