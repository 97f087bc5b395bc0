// Textures stretched once to the size they are drawn at, for SDL's software renderer.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace gf {

// SDL's software renderer stretches a blended copy through temporary surfaces each time it is
// drawn; a texture shown at the same size frame after frame is stretched once into a copy of
// that size, which is then copied as it is. Copies unused for a while are dropped.
class StretchedCopies {
public:
    explicit StretchedCopies(SDL_Renderer* sdl) : sdl_(sdl) {}
    ~StretchedCopies() { clear(); }
    StretchedCopies(const StretchedCopies&) = delete;
    StretchedCopies& operator=(const StretchedCopies&) = delete;

    // The part `src` of texture `t` (id `id`) stretched to w × h pixels, made the second time it
    // is asked for, with `copyId` set to the copy's own id; null when it is not (yet) kept.
    // `frame` is the number of the frame being drawn.
    SDL_Texture* find(SDL_Texture* t, std::uint64_t id, const SDL_Rect& src, int w, int h, std::uint64_t frame,
                      std::uint64_t& copyId);
    // After frame `frame` is shown: now and then drops the copies that were not drawn lately.
    void frameDone(std::uint64_t frame);
    void clear();

private:
    struct Key {
        std::uint64_t id;
        int x, y, sw, sh, w, h;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t v = std::hash<std::uint64_t>()(k.id);
            for (int x : {k.x, k.y, k.sw, k.sh, k.w, k.h}) v = v * 1000003u ^ std::hash<int>()(x);
            return v;
        }
    };
    struct Entry {
        SDL_Texture* texture;     // the copy, or null while only noted (or when it failed)
        std::uint64_t lastFrame;  // the last frame it was asked for
        bool failed;              // it could not be made: the original is drawn instead
        std::uint64_t id = 0;     // the copy's texture id
    };
    SDL_Texture* make(SDL_Texture* t, const SDL_Rect& src, int w, int h);
    void forgetFound() { found_.fill({}); }

    static constexpr std::size_t kMaxEntries = 2048;
    static constexpr long kMaxCopyPixels = 1024L * 1024;       // larger textures are stretched as drawn
    static constexpr long kMaxKeptPixels = 4L * 1024 * 1024;  // 16 MiB of kept copies at most
    static constexpr std::uint64_t kKeepFrames = 120;

    SDL_Renderer* sdl_;
    std::unordered_map<Key, Entry, KeyHash> entries_;
    // The entries found lately, by their hash: a texture drawn at the same size every frame is
    // found without a search of the map. (Entries stay where they are until they are erased.)
    struct Found {
        Key key{};
        Entry* entry = nullptr;
    };
    static constexpr std::size_t kFound = 512;
    std::array<Found, kFound> found_{};
    long keptPixels_ = 0;
};

}  // namespace gf
