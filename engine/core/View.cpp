// View geometry: the frame in pixels, the canvas the game lays out in, and the mapping between them.
#include "engine/core/View.h"

#include <algorithm>
#include <utility>

namespace gf {

void View::setFrameSize(Size pixels) {
    const bool changed = !(pixels == frame_);
    frame_ = pixels;
    if (chooser_ && changed) setDesignResolutionSize(chooser_(frame_), policy_);
}

void View::setDesignChooser(std::function<Size(Size frame)> chooser, ResolutionPolicy policy) {
    chooser_ = std::move(chooser);
    policy_ = policy;
    if (chooser_) setDesignResolutionSize(chooser_(frame_), policy);
}

void View::setDesignResolutionSize(Size design, ResolutionPolicy policy) {
    design_ = design;
    policy_ = policy;
    hasDesign_ = design.width > 0 && design.height > 0 && frame_.width > 0 && frame_.height > 0;
    ++generation_;
    if (!hasDesign_) return;
    if (policy == ResolutionPolicy::ShowAll)
        policy = frame_.height * design.width > frame_.width * design.height ? ResolutionPolicy::FixedWidth
                                                                             : ResolutionPolicy::FixedHeight;
    // The policy's scale: the design's width or height spans the frame's.
    const float s = policy == ResolutionPolicy::FixedWidth ? frame_.width / design.width : frame_.height / design.height;
    canvas_ = policy == ResolutionPolicy::FixedWidth ? Size{design.width, frame_.height / s}
                                                    : Size{frame_.width / s, design.height};
}

float View::getScale() const {
    if (!hasDesign_ || frame_.width <= 0 || frame_.height <= 0) return 1.0f;
    return std::min(frame_.width / canvas_.width, frame_.height / canvas_.height);
}

Vec2 View::getCanvasOffset() const {
    if (!hasDesign_) return {0, 0};
    const float s = getScale();
    return {(frame_.width - canvas_.width * s) * 0.5f, (frame_.height - canvas_.height * s) * 0.5f};
}

Size View::getWinSize() const { return hasDesign_ ? canvas_ : frame_; }

Size View::getVisibleSize() const { return getWinSize(); }

Vec2 View::getVisibleOrigin() const { return {0, 0}; }

Vec2 View::pixelToDesign(Vec2 pixel) const {
    const float s = getScale();
    const Vec2 offset = getCanvasOffset();
    return {(pixel.x - offset.x) / s, (frame_.height - offset.y - pixel.y) / s};
}

Vec2 View::designToPixel(Vec2 design) const {
    const float s = getScale();
    const Vec2 offset = getCanvasOffset();
    return {offset.x + design.x * s, frame_.height - offset.y - design.y * s};
}

}  // namespace gf
