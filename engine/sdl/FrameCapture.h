// Reading frames back: a target's pixels as a surface, one pixel of it, PNG files, a scene drawn offscreen.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/core/Types.h"

namespace gf {

class Engine;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
// An SDL surface owned by its handle.
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A copy of what `sdl` last drew, ARGB8888: straight from `offscreen` when it draws into that
// surface, else read back from its target. Null when SDL cannot.
SurfacePtr copyTarget(SDL_Renderer* sdl, SDL_Surface* offscreen);

// Draws the engine's current frame into a new width × height offscreen surface and returns it
// (null when SDL cannot). The view takes that frame size while drawing and gets its own back.
SurfacePtr renderSceneToSurface(Engine& engine, int width, int height);

// The pixel at (x, y) from the top-left of a surface; transparent black outside it.
Color4B pixelAt(const SDL_Surface* surface, int x, int y);

// Writes a surface as PNG; an error text, empty on success.
std::string savePng(SDL_Surface* surface, const std::string& path);

// Starts SDL_image's PNG and JPEG codecs, once (a warning when some are missing), in the web
// page's build, which decodes and writes pictures through it; elsewhere libpng and libjpeg do.
void initImageCodecs();

}  // namespace gf
