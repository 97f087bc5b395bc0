// The tile object and its small animation repertoire.
#include "game/board/TileSprite.h"

#include "engine/actions/Action.h"
#include "game/base/GameEnv.h"
#include "game/base/Invariant.h"
#include "game/board/TileSpritePool.h"

// Takes tiles from the shared pool, plays their touch and hint looks, and gives them back. create
// puts the cell on a pooled tile, onRemove returns it, and reset clears the marks in between so
// that a reused tile starts unmarked. The names are indexed by image index, the number that also
// selects the pool's bucket.
const char* const elementNormal[6] = {"zuma_huang", "zuma_zi", "zuma_lan", "zuma_lv", "zuma_hong", "zuma_shitou"};

TileSprite* TileSprite::create(int row, int col, int kind) {
    TileSpritePool* pool = gEnv->elementPool;
    GF_INVARIANT(pool != nullptr);  // launch makes the pool before any tile is dealt
    if (kind < 0 || kind > 4) return nullptr;
    auto type = static_cast<eElementType>(kind);
    TileSprite* tile = pool->GetElement(type);
    if (!tile) return nullptr;
    tile->setRow(row);
    tile->setCol(col);
    return tile;
}

TileSprite::~TileSprite() = default;

void TileSprite::runTouchAction(bool selected) {
    if (selected) {
        // The two moves cancel out, so the tile ends where it stood. The last call leaves z-order
        // 10, so the 20 set by runTouchAnim does not outlast the hop.
        runAction(gf::Sequence::create({
            gf::CallFunc::create([this] { setLocalZOrder(11); }),
            gf::MoveBy::create(0.1, {0, 10}),
            gf::MoveBy::create(0.1, {0, -10}),
            gf::CallFunc::create([this] { setLocalZOrder(10); }),
        }));
    }
    runTouchAnim(selected);
}

void TileSprite::runTouchAnim(bool selected) {
    getAnimation()->play(selected ? "click" : "idle");
    setLocalZOrder(selected ? 20 : 10);
}

void TileSprite::runTipsAction(bool show) {
    if (show) {
        tipsWanted = true;
        if (!tipsShowing) {
            tipsShowing = true;
            getAnimation()->play("tips");
        }
    } else {
        tipsWanted = false;
        getAnimation()->play("idle");
        tipsShowing = false;
    }
}

// Only flags are cleared; the look and the scale are set again by GetElement at the next loan.
void TileSprite::reset() {
    visited = false;
    exploding = false;
    isNeedRemove = false;
    ignoreCheck = false;
    tipsShowing = false;
    tipsWanted = false;
}

void TileSprite::onRemove() {
    setScale(1.0f);
    // A tile handed back after the pool is gone (a host tearing down) just leaves its parent.
    if (gEnv->elementPool) {
        gEnv->elementPool->RecycleElement(this);
    } else {
        // The steps of RecycleElement without the bucket. Actions are stopped explicitly because
        // the detach is made without cleanup.
        reset();
        stopAllActions();
        removeFromParentAndCleanup(false);
    }
}

void TileSprite::update(float dt) { gf::Armature::update(dt); }
