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
    void setFrameSize(Size pixels);
    Size getFrameSize() const { return frame_; }
    void setDesignResolutionSize(Size design, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return design_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    bool hasDesignResolution() const { return hasDesign_; }

    // The design canvas as the policy adjusts it (the window size the game lays out in).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Pixels per design unit.
    float getScale() const;

    Vec2 pixelToDesign(Vec2 pixel) const;  // pixel: from the frame's top-left, y down
    Vec2 designToPixel(Vec2 design) const;

    void setTitle(const std::string& t) { title_ = t; }
    const std::string& getTitle() const { return title_; }

private:
    Size frame_{384, 512};
    Size design_{640, 1136};
    ResolutionPolicy policy_ = ResolutionPolicy::FixedHeight;
    bool hasDesign_ = false;
    std::string title_ = "glimmerFold";
};

}  // namespace gf
