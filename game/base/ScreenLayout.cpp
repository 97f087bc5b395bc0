// The arrangement of the screens on the canvas.
#include "game/base/ScreenLayout.h"

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/Widget.h"
#include "game/base/VisibleRect.h"

namespace screen {

namespace {
// How large a box shows on a frame: pixels per design unit.
float fitOf(gf::Size box, gf::Size frame) { return std::min(frame.width / box.width, frame.height / box.height); }

// Around the board in the landscape arrangement, and between it and the column.
constexpr float kLandscapeGap = 16.0f;
// A column no wider than this: on a very wide screen the board and the column stand together in
// the middle rather than at the two ends.
constexpr float kWidestColumn = 720.0f;

bool shown(const gf::Node* node) {
    for (const gf::Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}
}  // namespace

bool isLandscape(gf::Size canvas) {
    if (canvas.width <= 0 || canvas.height <= 0) return false;
    return fitOf(kLandscapeBox, canvas) > fitOf(kPortraitBox, canvas);
}

gf::Size designBoxFor(gf::Size frame) { return isLandscape(frame) ? kLandscapeBox : kPortraitBox; }

gf::Size canvas() { return VisibleRect::visibleSize(); }

bool landscape() { return isLandscape(canvas()); }

ModeArrangement arrangeMode(gf::Size boardSize, float headerHeight, float barHeight, float tipHeight) {
    const gf::Size c = canvas();
    ModeArrangement a;
    if (!isLandscape(c)) {
        a.headerTop = {c.width * 0.5f, c.height};
        a.barBottom = {c.width * 0.5f, 0};
        a.stripScale = 1;
        a.stripHalfWidth = c.width * 0.5f;
        // The board in the middle of the room between the bar and the preview under the header.
        const float low = barHeight, high = c.height - headerHeight - tipHeight;
        const float y = low + (high - low - boardSize.height) * 0.5f;
        a.board = gf::Rect((c.width - boardSize.width) * 0.5f, y, boardSize.width, boardSize.height);
        a.tipCentre = {c.width * 0.5f, y + boardSize.height + tipHeight * 0.5f};
        return a;
    }
    const float column = std::min(c.width - boardSize.width - 3 * kLandscapeGap, kWidestColumn);
    const float group = boardSize.width + kLandscapeGap + column;
    const float left = (c.width - group) * 0.5f;
    a.board = gf::Rect(left, (c.height - boardSize.height) * 0.5f, boardSize.width, boardSize.height);
    const float centreX = left + boardSize.width + kLandscapeGap + column * 0.5f;
    const float strips = headerHeight + barHeight + tipHeight;
    a.stripScale = std::min({1.0f, column / 640.0f, (c.height - 4 * kEdgeMargin) / strips});
    a.stripHalfWidth = column * 0.5f / a.stripScale;
    a.headerTop = {centreX, c.height - kEdgeMargin};
    a.barBottom = {centreX, kEdgeMargin};
    a.tipCentre = {centreX, (a.headerTop.y - headerHeight * a.stripScale + a.barBottom.y + barHeight * a.stripScale) * 0.5f};
    return a;
}

gf::Rect shownBounds(gf::Node* root) {
    float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
    std::vector<gf::Node*> stack{root};
    while (!stack.empty()) {
        gf::Node* node = stack.back();
        stack.pop_back();
        if (!node || !node->isVisible()) continue;
        for (gf::Node* child : node->getChildren()) stack.push_back(child);
        if (!dynamic_cast<gf::ui::Widget*>(node) || !shown(node)) continue;
        const gf::Size s = node->getContentSize();
        if (s.width <= 0 || s.height <= 0) continue;
        const gf::Affine world = node->nodeToWorldTransform();
        for (gf::Vec2 corner : {gf::Vec2(0, 0), gf::Vec2(s.width, 0), gf::Vec2(0, s.height), gf::Vec2(s.width, s.height)}) {
            const gf::Vec2 p = world.apply(corner);
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            bottom = std::min(bottom, p.y);
            top = std::max(top, p.y);
        }
    }
    if (right < left) return {};
    return gf::Rect(left, bottom, right - left, top - bottom);
}

void placeAt(gf::Node* node, gf::Vec2 world) {
    if (!node) return;
    gf::Node* parent = node->getParent();
    node->setPosition(parent ? parent->convertToNodeSpace(world) : world);
}

void fitCentred(gf::Node* panel, float margin) {
    if (!panel) return;
    const gf::Size c = canvas();
    const gf::Vec2 centre{c.width * 0.5f, c.height * 0.5f};
    panel->setScale(1.0f);
    placeAt(panel, centre);
    const gf::Rect box = shownBounds(panel);
    if (box.size.width <= 0 || box.size.height <= 0) return;
    const float k = std::min({1.0f, (c.width - 2 * margin) / box.size.width, (c.height - 2 * margin) / box.size.height});
    // Scaled about its origin (at the centre now), the box's middle moves to the centre.
    const gf::Vec2 middle{box.origin.x + box.size.width * 0.5f, box.origin.y + box.size.height * 0.5f};
    panel->setScale(k);
    placeAt(panel, centre - (middle - centre) * k);
}

void cover(gf::Node* sprite) {
    if (!sprite) return;
    const gf::Size c = canvas();
    const gf::Size s = sprite->getContentSize();
    if (s.width <= 0 || s.height <= 0) return;
    sprite->setAnchorPoint({0.5f, 0.5f});
    sprite->setScale(std::max(c.width / s.width, c.height / s.height));
    placeAt(sprite, {c.width * 0.5f, c.height * 0.5f});
}

void layOutTree(gf::Node* root) {
    if (!root) return;
    if (auto* screen = dynamic_cast<CanvasLayout*>(root)) screen->layOut();
    const std::vector<gf::Node*> children = root->getChildren();  // a layout may add children
    for (gf::Node* child : children) layOutTree(child);
}

}  // namespace screen
