// Filling rotated textures straight into a software target, from their pixels read back once.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/sdl/DrawOp.h"

namespace gf {

// SDL's software renderer fills triangles pixel by pixel at some 17 ns a pixel; a rotated
// texture of ours (sparks, rays) is filled several times faster by this loop, which steps
// through the source pixels by fixed amounts from one target pixel to the next.
class RotatedFill {
public:
    explicit RotatedFill(SDL_Renderer* sdl) : sdl_(sdl) {}

    // The ARGB pixels of the part `r` of texture `t` (id `id`), read back the first time they
    // are asked for; null when the part is too large or cannot be read.
    std::shared_ptr<const std::vector<std::uint32_t>> pixelsOf(SDL_Texture* t, std::uint64_t id, const SDL_Rect& r);
    // Fills `op` (triangles carrying pixels from `pixelsOf`) into `target`, clipped to `clip`,
    // after everything SDL was asked to draw before; false when SDL must draw it instead (a
    // target format or a blend mode this loop does not do).
    bool fill(const DrawOp& op, const SDL_Rect& clip, SDL_Surface* target);

private:
    struct Key {
        std::uint64_t id;
        int x, y, w, h;
        bool operator<(const Key& o) const { return std::tie(id, x, y, w, h) < std::tie(o.id, o.x, o.y, o.w, o.h); }
    };
    static constexpr long kMaxPixels = 512L * 512;         // larger textures are left to SDL
    static constexpr long kMaxKeptPixels = 2L * 1024 * 1024;  // 8 MiB of read-back pixels at most

    SDL_Renderer* sdl_;
    std::map<Key, std::shared_ptr<const std::vector<std::uint32_t>>> pixels_;
    long keptPixels_ = 0;
};

}  // namespace gf
