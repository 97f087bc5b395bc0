// One drawing operation of a frame, as SDL is asked for it, and the ids that tell textures apart.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace gf {

// A frame's operations are noted as the scene is visited and carried out when it ends, so that
// they can be compared with the frame before.
struct DrawOp {
    enum class Kind : std::uint8_t { Copy, Triangles, Fill } kind = Kind::Copy;
    SDL_Texture* texture = nullptr;  // none for plain colour
    std::uint64_t textureId = 0;     // never reused, unlike the pointer
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_Color color{255, 255, 255, 255};  // a copy's colour and alpha modulation; a fill's colour
    SDL_Rect src{};                       // a copy's source
    SDL_FRect dst{};                      // a copy's destination
    int flip = SDL_FLIP_NONE;
    SDL_Vertex v[4]{};  // the two triangles' corners
    SDL_Rect bounds{};  // every pixel the operation may touch
    // A rotated texture's source pixels, when the renderer fills it itself (RotatedFill).
    std::shared_ptr<const std::vector<std::uint32_t>> pixels;
    int pixelsX = 0, pixelsY = 0, pixelsW = 0, pixelsH = 0;  // where they are in the texture
    int textureW = 0, textureH = 0;
    // Or, instead, a small turned picture's pixels already turned (RotatedFill::turnedSprite):
    // pixelsW × pixelsH of them, copied blended or added with their top-left at `bounds`.
    bool turned = false;

    // Whether the two draw the same pixels.
    bool sameAs(const DrawOp& o) const;
};

// Every SDL texture the renderer makes gets an id of its own: a freed texture's address may be
// given to the next one, and a frame is compared with the last by what it draws.
std::uint64_t newTextureId();

}  // namespace gf
