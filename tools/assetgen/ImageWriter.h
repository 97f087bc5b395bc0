// Encodes Cairo surfaces as PNG or JPEG bytes (no time stamps, fixed settings: same bytes every run).
#pragma once

#include <cairo.h>

#include <string>

namespace assetgen {

class ImageWriter {
public:
    static std::string png(cairo_surface_t* surface);
    // Drops alpha (composited over black); quality 1 to 100.
    static std::string jpeg(cairo_surface_t* surface, int quality);
};

}  // namespace assetgen
