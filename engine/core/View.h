// The window's view: frame size in pixels, the design size and the resolution policy.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Types.h"

namespace gf {

enum class ResolutionPolicy {
    FixedWidth,   // the design width spans the frame's width; the visible height follows the frame
    FixedHeight,  // the design height spans the frame's height; the visible width follows the frame
    ShowAll,      // the whole design box shows, as large as the frame allows; the canvas takes the
                  // frame's shape, reaching past the box across or down
};

class View {
public:
    // The window's size in pixels. With a design chooser the canvas follows the new frame (its
    // generation counts one more, and the game lays its screens out again); without one the
    // canvas stays as it is, fitted into the frame at one scale and centred.
    void setFrameSize(Size pixels);
    Size getFrameSize() const { return frame_; }
    // Fixes the canvas from the frame as it is now: the design size as the policy stretches it to
    // the frame's shape.
    void setDesignResolutionSize(Size design, ResolutionPolicy policy);
    // The design box for a frame of a given shape, asked again at every new frame size; the
    // canvas then shows that box under `policy`. Applies it to the frame as it is now.
    void setDesignChooser(std::function<Size(Size frame)> chooser, ResolutionPolicy policy);
    // Counts the changes of the canvas: a screen laid out at another generation is out of date.
    std::uint64_t getCanvasGeneration() const { return generation_; }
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
    std::function<Size(Size)> chooser_;
    std::uint64_t generation_ = 0;
    std::string title_ = "glimmerFold";
};

}  // namespace gf
