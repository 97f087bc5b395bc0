// Filling rotated textures straight into a software target, from their pixels read back once.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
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
    // A small turned picture (a spark) made once already turned: `op` (from `pixelsOf`) becomes
    // a copy of the picture turned by the nearest of 32 steps of a turn and sized to whole
    // pixels, at the nearest whole pixel; false (and `op` as it was) when it is too large, not
    // a rectangle, or no more can be kept.
    bool turnedSprite(DrawOp& op);
    // Draws such a copy into `target`, clipped to `clip`.
    bool blitTurned(const DrawOp& op, const SDL_Rect& clip, SDL_Surface* target);
    // How many turned copies are kept.
    std::size_t turnedSprites() const { return sprites_.size(); }

private:
    struct Key {
        std::uint64_t id;
        int x, y, w, h;
        bool operator<(const Key& o) const { return std::tie(id, x, y, w, h) < std::tie(o.id, o.x, o.y, o.w, o.h); }
    };
    struct SpriteKey {
        const std::vector<std::uint32_t>* source;  // the read-back pixels it is turned from
        float u0, v0, u1, v1, u3, v3;              // the corners' source coordinates
        int w, h, step;
        bool mirrored;
        bool operator==(const SpriteKey&) const = default;
    };
    struct SpriteKeyHash {
        std::size_t operator()(const SpriteKey& k) const;
    };
    struct Sprite {
        std::shared_ptr<const std::vector<std::uint32_t>> pixels;
        std::shared_ptr<const std::vector<std::uint32_t>> source;  // held, so that its address names it
        int w, h;
    };
    static constexpr int kTurnSteps = 32;
    static constexpr int kMaxSpriteSide = 48;                 // larger pictures are filled
    static constexpr long kMaxSpritePixels = 64L * 1024;      // 0.25 MiB of turned copies at most
    static constexpr long kMaxPixels = 512L * 512;         // larger textures are left to SDL
    static constexpr long kMaxKeptPixels = 2L * 1024 * 1024;  // 8 MiB of read-back pixels at most

    SDL_Renderer* sdl_;
    std::map<Key, std::shared_ptr<const std::vector<std::uint32_t>>> pixels_;
    long keptPixels_ = 0;
    std::unordered_map<SpriteKey, Sprite, SpriteKeyHash> sprites_;
    long spritePixels_ = 0;
};

}  // namespace gf
