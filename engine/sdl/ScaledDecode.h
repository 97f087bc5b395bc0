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

// The file's picture reduced to `scale` of its size (rounded up to whole pixels; 0 < scale < 1),
// decoded row by row so that the whole picture is never held: a JPEG through its decoder's own
// scaling, a PNG through a RowReducer. Null pixels when the file is not one of these, when it is
// interlaced, when it cannot be read, or in a build without these decoders; the caller then
// decodes it the usual way (and gets the usual error).
ScaledPicture decodeScaled(const std::string& path, float scale);

}  // namespace gf
