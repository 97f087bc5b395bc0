// The background picture decoder.
#include "engine/sdl/SdlPictureDecoder.h"

#include "engine/sdl/RowReducer.h"
#include "engine/sdl/ScaledDecode.h"

#ifndef GF_SCALED_DECODE
#include <SDL_image.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace gf {

SDL_Surface* reducePicture(SDL_Surface* source, int w, int h) {
    // Any picture of 8-bit channels in 3 or 4 bytes a pixel (what the decoders give) is read
    // through its masks; without an alpha mask it is opaque.
    if (!source || w <= 0 || h <= 0) return nullptr;
    const SDL_PixelFormat* f = source->format;
    const int bpp = f->BytesPerPixel;
    if ((bpp != 3 && bpp != 4) || f->palette || f->Rloss || f->Gloss || f->Bloss || (f->Amask && f->Aloss)) return nullptr;
    RowReducer reducer(source->w, source->h, w, h);
    const bool locked = SDL_MUSTLOCK(source) && SDL_LockSurface(source) == 0;
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(source->w));
    for (int y = 0; y < source->h; ++y) {
        const Uint8* row = static_cast<const Uint8*>(source->pixels) + static_cast<std::ptrdiff_t>(y) * source->pitch;
        for (int x = 0; x < source->w; ++x) {
            const Uint8* q = row + static_cast<std::ptrdiff_t>(x) * bpp;
            Uint32 p = 0;
            if (bpp == 4)
                std::memcpy(&p, q, 4);
            else
                p = static_cast<Uint32>(q[0]) | static_cast<Uint32>(q[1]) << 8 | static_cast<Uint32>(q[2]) << 16;
            const Uint32 alpha = f->Amask ? (p & f->Amask) >> f->Ashift : 255;
            argb[static_cast<std::size_t>(x)] = alpha << 24 | ((p & f->Rmask) >> f->Rshift) << 16 |
                                                ((p & f->Gmask) >> f->Gshift) << 8 | ((p & f->Bmask) >> f->Bshift);
        }
        reducer.addRow(argb.data());
    }
    if (locked) SDL_UnlockSurface(source);
    return reducer.release();
}

DecodedPicture decodePicture(const std::string& path, float scale) {
    DecodedPicture out;
    out.scale = scale;
#ifdef GF_SCALED_DECODE
    // PNG and JPEG files (the game's pictures) are reduced while they are decoded: the whole
    // picture is never held.
    ScaledPicture scaled = decodeScaled(path, scale);
    if (!scaled.pixels) {
        out.error = "not a PNG or JPEG picture that can be read";
        return out;
    }
    out.pixels = scaled.pixels;
    out.opaque = scaled.opaque;
    out.scaleX = static_cast<float>(scaled.pixels->w) / static_cast<float>(scaled.fileW);
    out.scaleY = static_cast<float>(scaled.pixels->h) / static_cast<float>(scaled.fileH);
    return out;
#else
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
    if (scale < 1.0f && !SDL_HasColorKey(pixels)) {
        // Reduced to the scale it is shown at (a small window needs a fraction of the pixels),
        // straight from what the decoder gave, into ARGB.
        const int w = std::max(1, static_cast<int>(std::ceil(static_cast<float>(pixels->w) * scale)));
        const int h = std::max(1, static_cast<int>(std::ceil(static_cast<float>(pixels->h) * scale)));
        if (w < pixels->w || h < pixels->h) {
            if (SDL_Surface* reduced = reducePicture(pixels, w, h)) {
                out.scaleX = static_cast<float>(w) / static_cast<float>(pixels->w);
                out.scaleY = static_cast<float>(h) / static_cast<float>(pixels->h);
                SDL_FreeSurface(pixels);
                pixels = reduced;
            }
        }
    }
    if (pixels->format->format != SDL_PIXELFORMAT_ARGB8888) {
        if (SDL_Surface* converted = SDL_ConvertSurfaceFormat(pixels, SDL_PIXELFORMAT_ARGB8888, 0)) {
            SDL_FreeSurface(pixels);
            pixels = converted;
        }
    }
    out.pixels = pixels;
    return out;
#endif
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

void SdlPictureDecoder::setScale(float scale) {
    std::lock_guard<std::mutex> lock(mutex_);
    scale_ = std::clamp(scale, 0.01f, 1.0f);
}

float SdlPictureDecoder::scale() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scale_;
}

void SdlPictureDecoder::request(const std::string& path, long pixels) {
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
        Entry e;
        e.pixels = pixels;
        entries_.emplace(path, std::move(e));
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
    const float scale = scale_;
    if (it == entries_.end() || !it->second.started) {
        // Never asked for, or still waiting its turn: decoding it here is quickest.
        if (it != entries_.end()) {
            entries_.erase(it);
            std::erase(queue_, path);
        }
        lock.unlock();
        return decodePicture(path, scale);
    }
    finished_.wait(lock, [&] { return entries_.at(path).done; });
    it = entries_.find(path);
    DecodedPicture out = std::move(it->second.picture);
    entries_.erase(it);
    if (out.pixels && out.scale != scale) {  // the window changed size meanwhile
        lock.unlock();
        SDL_FreeSurface(out.pixels);
        return decodePicture(path, scale);
    }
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
        const float scale = scale_;
        const bool large = entries_.at(path).pixels >= kLargePixels;
        lock.unlock();
        DecodedPicture picture;
        if (large) {
            // One large picture at a time: each is held whole for a moment before it is reduced,
            // and two at once would raise the program's peak memory by as much again.
            std::lock_guard<std::mutex> one(large_);
            picture = decodePicture(path, scale);
        } else {
            picture = decodePicture(path, scale);
        }
        lock.lock();
        Entry& e = entries_.at(path);
        e.picture = std::move(picture);
        e.done = true;
        finished_.notify_all();
    }
}

}  // namespace gf
