// One tile of the board: an armature node that knows its colour, its cell and the marks the
// board engine sets while it searches, bursts and scores groups.
#pragma once

#include <cstdint>

#include "engine/anim/Armature.h"

// Armature (and sprite-frame) name of each tile colour, indexed by the image index:
// 0 yellow, 1 purple, 2 blue, 3 green, 4 red, 5 stone.
extern const char* const elementNormal[6];

class TileSpritePool;

// Tiles are built and owned by the element pool; the board holds plain pointers to them while
// they are children of its tile container.
class TileSprite : public gf::Armature {
public:
    // A tile of colour `kind` (0 to 4, never the stone) from the pool, for cell (row, col).
    static TileSprite* create(int row, int col, int kind);

    ~TileSprite() override;

    virtual int getRow() const { return row; }
    virtual void setRow(int r) { row = r; }
    virtual int getCol() const { return col; }
    virtual void setCol(int c) { col = c; }
    virtual int getImgIndex() const { return imgIndex; }
    virtual void setImgIndex(int i) { imgIndex = i; }
    virtual bool getIsNeedRemove() const { return isNeedRemove; }
    virtual void setIsNeedRemove(int v) { isNeedRemove = (v & 1) != 0; }
    virtual bool getIgnoreCheck() const { return ignoreCheck; }
    virtual void setIgnoreCheck(int v) { ignoreCheck = (v & 1) != 0; }
    virtual int getDisplayMode() const { return displayMode; }

    // Selected: a short hop (z-order 11 while it lasts, then 10) and the "click" look.
    // Not selected: back to "idle". Both end in runTouchAnim.
    void runTouchAction(bool selected);
    // "click" and z-order 20 when selected, "idle" and z-order 10 otherwise.
    void runTouchAnim(bool selected);
    // Shows or clears the hint look; a second request while it shows does not restart it.
    void runTipsAction(bool show);
    // Clears every mark; colour, cell and display mode stay.
    void reset();
    // Scale back to 1 and back to the pool (which resets it, stops its actions and detaches it).
    void onRemove();

    // Advances the tile's animation (the board calls it on top of the engine's own advance).
    void update(float dt) override;

    bool visited = false;     // a mark for a search over tiles (the board's own searches need none)
    bool exploding = false;   // a burst of this tile has been scheduled
    std::int32_t imgIndex = 0;
    bool isNeedRemove = false;
    bool ignoreCheck = false;
    std::int32_t displayMode = 0;
    bool tipsShowing = false;
    bool tipsWanted = false;
    std::int32_t row = 0;         // 0 = bottom row
    std::int32_t col = 0;         // 0 = left column

private:
    friend class TileSpritePool;
    TileSprite() = default;
};
