// The window's view: frame size in pixels, the design size and the resolution policy.
#pragma once

#include <string>

#include "engine/core/Types.h"

namespace gf {

enum class ResolutionPolicy {
    FixedWidth,   // the design width spans the frame's width; the visible height follows the frame
    FixedHeight,  // the design height spans the frame's height; the visible width follows the frame
};

class View {
public:
    // The window's size in pixels. The canvas the game laid out in stays as it is: it is fitted
    // into the new frame at one scale and centred, so a running scene never moves or stretches.
    void setFrameSize(Size pixels);
    Size getFrameSize() const { return frame_; }
    // Fixes the canvas from the frame as it is now: the design size as the policy stretches it to
    // the frame's shape, no wider than `maxCanvasWidth` design units when one is given (a wider
    // frame shows the canvas centred, with what the scene draws beyond its sides).
    void setDesignResolutionSize(Size design, ResolutionPolicy policy, float maxCanvasWidth = 0);
    Size getDesignResolutionSize() const { return design_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    bool hasDesignResolution() const { return hasDesign_; }

    // The canvas in design units (the window size the game lays out in).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Pixels per design unit, the same across and down.
    float getScale() const;
    // Where the canvas's bottom-left corner lies, in pixels from the frame's bottom-left corner.
    Vec2 getCanvasOffset() const;

    Vec2 pixelToDesign(Vec2 pixel) const;  // pixel: from the frame's top-left, y down
    Vec2 designToPixel(Vec2 design) const;

    void setTitle(const std::string& t) { title_ = t; }
    const std::string& getTitle() const { return title_; }

private:
    Size frame_{384, 512};
    Size design_{640, 1136};
    Size canvas_{640, 1136};
    ResolutionPolicy policy_ = ResolutionPolicy::FixedHeight;
    bool hasDesign_ = false;
    std::string title_ = "glimmerFold";
};

}  // namespace gf
