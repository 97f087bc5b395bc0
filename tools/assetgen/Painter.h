// Draws the picture styles of the art manifest with Cairo.
#pragma once

#include "ArtManifest.h"
#include "CairoHandle.h"
#include "FontSet.h"
#include "Params.h"

namespace assetgen {

class Painter {
public:
    explicit Painter(const FontSet& fonts) : fonts_(fonts) {}

    // Draws `entry` into a new ARGB surface. Reads the style's keys from `params`; a digit atlas
    // computes its own size. Throws ManifestError naming the entry for a bad key or a failed drawing.
    CairoSurface paint(const ArtEntry& entry, Params& params) const;

private:
    const FontSet& fonts_;
};

}  // namespace assetgen
