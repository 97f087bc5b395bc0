// View geometry.
#include "engine/core/View.h"

namespace gf {

void View::setFrameSize(Size pixels) { frame_ = pixels; }

void View::setDesignResolutionSize(Size design, ResolutionPolicy policy) {
    design_ = design;
    policy_ = policy;
    hasDesign_ = true;
}

float View::getScale() const {
    if (!hasDesign_ || design_.width <= 0 || design_.height <= 0) return 1.0f;
    return policy_ == ResolutionPolicy::FixedWidth ? frame_.width / design_.width : frame_.height / design_.height;
}

Size View::getWinSize() const {
    if (!hasDesign_) return frame_;
    float s = getScale();
    if (policy_ == ResolutionPolicy::FixedWidth) return {design_.width, frame_.height / s};
    return {frame_.width / s, design_.height};
}

Size View::getVisibleSize() const { return getWinSize(); }

Vec2 View::getVisibleOrigin() const { return {0, 0}; }

Vec2 View::pixelToDesign(Vec2 pixel) const {
    float s = getScale();
    return {pixel.x / s, (frame_.height - pixel.y) / s};
}

Vec2 View::designToPixel(Vec2 design) const {
    float s = getScale();
    return {design.x * s, frame_.height - design.y * s};
}

}  // namespace gf
