// Draws the picture styles of the art manifest with Cairo.
#pragma once

#include <cairo.h>

#include "ArtManifest.h"
#include "FontSet.h"
#include "Params.h"

namespace assetgen {

class Painter {
public:
    explicit Painter(const FontSet& fonts) : fonts_(fonts) {}

    // Draws `entry` into a new ARGB surface that the caller destroys. Reads the style's keys from
    // `params`; a digit atlas computes its own size.
    cairo_surface_t* paint(const ArtEntry& entry, Params& params) const;

private:
    const FontSet& fonts_;
};

}  // namespace assetgen
