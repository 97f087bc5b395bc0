// Decoding PNG and JPEG files straight to a smaller size, a row at a time.
#pragma once

#include <SDL.h>

#include <string>

namespace gf {

struct ScaledPicture {
    SDL_Surface* pixels = nullptr;  // ARGB8888, owned by the caller; null when not decoded here
    bool opaque = false;            // the file has no alpha at all
    int fileW = 0, fileH = 0;       // the file's own size
};

// The file's picture reduced to `scale` of its size (rounded up to whole pixels; at 1 or more,
// its own size), decoded row by row so that the whole picture is never held (but for an
// interlaced PNG): a JPEG through its decoder's own scaling, a PNG through a RowReducer. Null
// pixels when the file is not one of these, when it cannot be read, or in a build without these
// decoders (the web page's, which decodes through SDL_image).
ScaledPicture decodeScaled(const std::string& path, float scale);

}  // namespace gf
