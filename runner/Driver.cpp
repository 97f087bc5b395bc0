// The runners' driver.
#include "runner/Driver.h"

#include <algorithm>

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Widget.h"

namespace gf::desktop {

namespace {
// The visible widgets of that name, in the order they are drawn (the last on top).
void collectWidgets(Node* node, const std::string& name, std::vector<ui::Widget*>& out) {
    // A hidden node ends the search for its whole branch, so a visible widget inside a hidden
    // panel is not found.
    if (!node->isVisible()) return;
    node->sortChildren();
    const auto& children = node->getChildren();
    std::size_t i = 0;
    // Children with a negative z-order are drawn before their parent and the others after it, so
    // the node itself is added between the two loops. This relies on the sort above, and it makes
    // the last entry of `out` the widget on top.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collectWidgets(children[i], name, out);
    if (auto* w = dynamic_cast<ui::Widget*>(node); w && w->getName() == name) out.push_back(w);
    for (; i < children.size(); ++i) collectWidgets(children[i], name, out);
}
}  // namespace

// Rounds up to whole frames at 60 a second: 0.51 s is 30.6 frames and gives 31. The small amount
// taken off keeps a rounding error in the product from adding a frame, so 0.5 s stays at 30.
long framesFor(double seconds) { return static_cast<long>(std::ceil(seconds * 60.0 - 1e-6)); }

// Gives the centre of the topmost visible widget of that name, in world coordinates. `out` is left
// as it was when the result is false.
bool findPressPoint(Engine& engine, const std::string& name, Vec2& out) {
    Scene* scene = engine.getRunningScene();
    if (!scene) return false;
    std::vector<ui::Widget*> found;
    collectWidgets(scene, name, found);
    if (found.empty()) return false;
    ui::Widget* top = found.back();  // drawn last = on top
    Size s = top->getContentSize();
    out = top->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
    return true;
}

bool findPressRect(Engine& engine, const std::string& name, Rect& out) {
    Scene* scene = engine.getRunningScene();
    if (!scene) return false;
    std::vector<ui::Widget*> found;
    collectWidgets(scene, name, found);
    if (found.empty()) return false;
    ui::Widget* top = found.back();
    const Size s = top->getContentSize();
    const Affine world = top->nodeToWorldTransform();
    float left = 1e9f, bottom = 1e9f, right = -1e9f, high = -1e9f;
    // All four corners are mapped, so a turned or mirrored widget still gets an upright rectangle
    // that encloses it.
    for (Vec2 corner : {Vec2(0, 0), Vec2(s.width, 0), Vec2(0, s.height), Vec2(s.width, s.height)}) {
        const Vec2 p = world.apply(corner);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        high = std::max(high, p.y);
    }
    out = Rect(left, bottom, right - left, high - bottom);
    return true;
}

void Driver::step(long frames) {
    // The end of the engine is checked before every frame, so fewer frames than asked may run.
    for (long frame = 0; frame < frames && !engine_.isEnded(); ++frame) {
        engine_.step(kFrameSeconds);
        if (afterFrame_) afterFrame_();
    }
}

// Only queues the two events and steps no frame itself.
void Driver::queueTap(Vec2 point, int touch) {
    engine_.queueTouchBegan(touch, point);
    engine_.queueTouchEnded(touch, point);
}

void Driver::queueKey(int keyCode) {
    engine_.queueKeyPressed(keyCode);
    engine_.queueKeyReleased(keyCode);
}

// Returns false without tapping when no visible widget has the name.
bool Driver::press(const std::string& name) {
    Vec2 point;
    if (!findPressPoint(engine_, name, point)) return false;
    tap(point);
    return true;
}

}  // namespace gf::desktop
