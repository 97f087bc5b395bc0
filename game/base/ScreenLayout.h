// How the screens stand on the canvas: the canvas every frame shape gets (portrait or landscape),
// where a mode's board, header and bar go, how a dialog fits, and laying a screen out again when
// the canvas changes (a window resized, a phone turned).
#pragma once

#include "engine/core/Types.h"

namespace gf {
class Node;
}

namespace screen {

// The smallest canvas of each arrangement, in design units. Portrait: the classic board as wide
// as the canvas with the header above it and the bar below; landscape: the classic board at the
// full height with a column beside it. A frame gets the arrangement that shows it larger.
constexpr gf::Size kPortraitBox{640, 1080};
constexpr gf::Size kLandscapeBox{1040, 780};
// Room kept free along the canvas's edges, in design units.
constexpr float kEdgeMargin = 12.0f;

// The design box a frame of this shape shows (the view's design chooser).
gf::Size designBoxFor(gf::Size frame);
// Whether a canvas of this size is laid out in the landscape arrangement.
bool isLandscape(gf::Size canvas);
// The canvas as the view has it now (640 × 1136 without an engine), and its arrangement.
gf::Size canvas();
bool landscape();

// Where the parts of a mode's screen go. The header and the bar are panels laid out for a strip
// 640 units wide: portrait, the strips span the canvas at scale 1; landscape, they stand in the
// column beside the board, scaled down when the column is narrower than 640.
struct ModeArrangement {
    gf::Rect board;          // the board's outer rectangle, frame included
    gf::Vec2 headerTop;      // the top centre of the header strip
    gf::Vec2 barBottom;      // the bottom centre of the bar strip
    float stripScale = 1;    // the scale of both strips
    float stripHalfWidth = 320;  // half a strip's width in its own units: its side panels stand at ±this
    gf::Vec2 tipCentre;      // the preview of the selected group (count and points)
};
// `boardSize`: the board's outer size; `headerHeight`, `barHeight`: the strips' heights in
// their own units; `tipHeight`: the preview's line (portrait: between the header and the board).
ModeArrangement arrangeMode(gf::Size boardSize, float headerHeight, float barHeight, float tipHeight);

// The bounding box, in world coordinates, of the visible widgets with a size under `root`.
gf::Rect shownBounds(gf::Node* root);
// Stands `panel` with its shown widgets centred on the canvas, scaled down (never up) so that
// they fit within the margins.
void fitCentred(gf::Node* panel, float margin = 16.0f);
// Puts `node` where the world point `world` falls in its parent's space.
void placeAt(gf::Node* node, gf::Vec2 world);
// Scales a sprite of the canvas's backdrop (the background, the dim of a dialog) so that it
// covers the whole canvas, centred on it.
void cover(gf::Node* sprite);

// A screen or a dialog that lays itself out again when the canvas changes.
class CanvasLayout {
public:
    virtual ~CanvasLayout() = default;
    virtual void layOut() = 0;
};
// Lays out again every CanvasLayout in the tree of `root`, parents before their children.
void layOutTree(gf::Node* root);

}  // namespace screen
