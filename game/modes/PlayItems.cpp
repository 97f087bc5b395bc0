// The level mode's three play items: the hammer bursts a tile and its eight neighbours, the
// block recolour paints a tile and its neighbours one random colour, and the colour picker
// repaints one tile in the colour the player picks. An item is armed by its button (when the
// player holds one or has its price in coins), acts on the next tile tapped, and is paid when it
// acts: by a held one, else by coins, never both.
#include "game/modes/PlayItems.h"

#include <algorithm>
#include <string>

#include "engine/actions/Action.h"
#include "engine/anim/Armature.h"
#include "engine/audio/Audio.h"
#include "engine/core/Services.h"
#include "engine/core/Sprite.h"
#include "game/base/DialogSupport.h"
#include "game/base/GameEnv.h"
#include "game/base/VisibleRect.h"
#include "game/board/TileSpritePool.h"
#include "game/dialogs/ColourPickerDialog.h"
#include "game/modes/LevelModeLayer.h"
#include "game/state/Profile.h"
#include "play/PlayItems.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

namespace {
constexpr const char* kClick = "plinkett_click2.mp3";

constexpr PlayItemTerms kItems[kPlayItemCount] = {
    {itemmode::kHammer, "daoju_shiyong_1.png"},
    {itemmode::kBlockRecolour, "daoju_shiyong_2.png"},
    {itemmode::kColourPicker, "daoju_shiyong_3.png"},
};
}  // namespace

const PlayItemTerms& playItemTerms(int k) { return kItems[k - 1]; }

int playItemOfMode(int mode) {
    for (int k = 1; k <= kPlayItemCount; ++k)
        if (kItems[k - 1].mode == mode) return k;
    return 0;
}

void LevelModeLayer::initItemHints() {
    for (int k = 1; k <= kPlayItemCount; ++k) {
        if (gf::Sprite* hint = DialogSupport::spriteOfFrame(playItemTerms(k).hintFrame)) {
            hint->setPosition(tipPoint);
            hint->setOpacity(0);
            addChild(hint, 200);
            item(k).hint = hint;
        }
    }
}

void LevelModeLayer::attachItemWidgets(Widget* root) {
    for (int k = 1; k <= kPlayItemCount; ++k) {
        ItemSlot& slot = item(k);
        const std::string prefix = "item" + std::to_string(k);
        slot.badge = Widget::seekByName(root, prefix + "nowcount");
        slot.countLabel = Widget::seekByName(root, prefix + "curcount");
        slot.button = Widget::seekByName(root, prefix + "btn");
        if (slot.button) slot.button->addTouchEventListener([this, k](Widget*, TouchEventType t) { onBtnItem(k, t); });
    }
}

void LevelModeLayer::updateItemCount() {
    for (int k = 1; k <= kPlayItemCount; ++k) {
        const ItemSlot& slot = item(k);
        if (!slot.badge) continue;
        slot.badge->setVisible(false);
        const int stock = Profile::getItemCount(k);
        if (stock > 0) {
            slot.badge->setVisible(true);
            DialogSupport::setNumber(slot.countLabel, stock);
        }
    }
}

void LevelModeLayer::onBtnItem1(Widget*, TouchEventType type) { onBtnItem(1, type); }
void LevelModeLayer::onBtnItem2(Widget*, TouchEventType type) { onBtnItem(2, type); }
void LevelModeLayer::onBtnItem3(Widget*, TouchEventType type) { onBtnItem(3, type); }

void LevelModeLayer::onBtnItem(int k, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playSoundEffect(kClick);
    const PlayItemTerms& terms = playItemTerms(k);
    // Only tested here; the item is paid when it acts.
    if (!play::canPayForItem(static_cast<play::Item>(k), Profile::getItemCount(k), Profile::playerData.coins)) return;
    for (gf::Node* n : {tipScoreLabel, tipCountLabel, tipTextSprite})
        if (n) n->setVisible(false);
    if (itemMode == terms.mode) {
        disarmItem(k);
        itemMode = itemmode::kNone;
        return;
    }
    if (int other = playItemOfMode(itemMode)) disarmItem(other);
    armItem(k);
    itemMode = terms.mode;
}

void LevelModeLayer::disarmItem(int k) {
    if (Widget* b = item(k).button) {
        b->stopAllActions();
        b->setScale(1.0f);
    }
    if (gf::Sprite* hint = item(k).hint) {
        hint->stopAllActions();
        hint->runAction(gf::FadeOut::create(0.3));
    }
}

void LevelModeLayer::armItem(int k) {
    if (Widget* b = item(k).button) {
        b->stopAllActions();
        b->runAction(gf::RepeatForever::create(
            gf::Sequence::create({gf::ScaleTo::create(1.0, 1.2f), gf::ScaleTo::create(1.0, 1.0f)})));
    }
    if (gf::Sprite* hint = item(k).hint) {
        hint->stopAllActions();
        hint->setOpacity(0);
        hint->runAction(gf::FadeIn::create(0.3));
    }
}

bool LevelModeLayer::itemTouch(TileSprite* touched) {
    if (!itemmode::isArmed(itemMode) || !touched) return false;  // a tap beside the tiles leaves the item armed
    // A tile that is already bursting takes no item: it is about to leave the board.
    if (touched->exploding) return true;
    switch (itemMode) {
        case itemmode::kBlockRecolour: changeMatrixColor(touched); return true;
        case itemmode::kColourPicker: openColourPicker(touched); return true;
        case itemmode::kHammer:
            // One blow at a time: taps while the hammer is in the air are ignored.
            if (!hammerInFlight) bombSelectItem(touched);
            return true;
        default: return false;
    }
}

std::vector<TileSprite*> LevelModeLayer::blockAround(const TileSprite* tile) const {
    std::vector<TileSprite*> block;
    if (!tile || !insideBoard(tile->getRow(), tile->getCol())) return block;
    // The tiles on screen: those still waiting to burst stand in the block too.
    for (std::uint8_t index : play::blockAround(boardToSave(), cellIndex(tile->getRow(), tile->getCol())))
        if (TileSprite* t = matrix[index]) block.push_back(t);
    return block;
}

gf::Vec2 LevelModeLayer::worldOfTile(const TileSprite* tile) const {
    const gf::Node* parent = tile->getParent() ? tile->getParent() : elementLayer;
    return parent->convertToWorldSpace(tile->getPosition());
}

void LevelModeLayer::clearHintAndSelection() {
    clearTips();
    idleTime = 0;
    clearSelection();
    updateTipScore();
}

bool LevelModeLayer::payForUse(int k) {
    const int stock = Profile::getItemCount(k), coins = Profile::playerData.coins;
    const play::ItemPayment payment = play::payForItem(static_cast<play::Item>(k), stock, coins);
    if (!payment.paid) return false;
    if (payment.stockAfter != stock) Profile::setItemCount(k, payment.stockAfter);
    if (payment.coinsAfter != coins) Profile::addCoins(payment.coinsAfter - coins);
    updateItemCount();
    return true;
}

void LevelModeLayer::bombSelectItem(TileSprite* tile) {
    hammerRow = tile->getRow();
    hammerCol = tile->getCol();
    hammerInFlight = true;
    if (gf::Armature* a = gf::Armature::create("daoju_chuizi")) {
        a->setPosition(convertToNodeSpace(worldOfTile(tile)));
        a->getAnimation()->setMovementEventCallFunc(
            [this](gf::Armature* arm, gf::MovementEventType type, const std::string& name) { animationEvent(arm, type, name); });
        a->getAnimation()->play("chuizianim");
        addChild(a, 3000);
    } else {
        landHammer();  // no swing to show: the blow lands at once
    }
}

void LevelModeLayer::landHammer() {
    hammerInFlight = false;
    // A level that has ended meanwhile keeps its remaining tiles for the bonus.
    if (!gamestate::acceptsTouches(gameState)) return;
    if (TileSprite* tile = elementAt(hammerRow, hammerCol)) useComboItem(tile);
}

void LevelModeLayer::useComboItem(TileSprite* tile) {
    if (!tile) return;
    // Another item armed while the hammer was in the air stays armed.
    const auto putDown = [this] {
        if (itemMode == itemmode::kHammer) itemMode = itemmode::kNone;
        disarmItem(1);
    };
    if (!payForUse(1)) {
        putDown();
        return;
    }
    clearHintAndSelection();
    const std::vector<std::uint8_t> waiting = stillWaiting();
    const play::Outcome blow = session().strike({tile->getRow(), tile->getCol()}, waiting);
    boardBusy = true;
    popSoundIndex = 0;
    // The block and every tile still waiting to burst go at once, in board order, each paying
    // what its cell has (the struck tile 10 for each tile of its block, the rest of the block
    // nothing).
    std::vector<bool> going(matrix.size(), false);
    for (const play::TileValue& tv : blow.burst) {
        going[tv.cell] = true;
        burstPointsAt[tv.cell] = tv.value;
    }
    for (std::uint8_t index : waiting) going[index] = true;
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        if (!going[i] || !matrix[i]) continue;
        needFill = true;
        explodeElement(matrix[i], 0);
    }
    putDown();
}

void LevelModeLayer::changeMatrixColor(TileSprite* tile) {
    if (!payForUse(2)) return;
    clearHintAndSelection();
    const std::vector<TileSprite*> block = blockAround(tile);
    // The colour comes from the session's own stream, so that a replay paints the same.
    recolourIndex = session().drawRecolour();
    const int colour = recolourIndex;
    for (TileSprite* t : block) {
        const int row = t->getRow(), col = t->getCol();
        if (gf::Armature* a = gf::Armature::create("33_2")) {
            a->setPosition(convertToNodeSpace(worldOfTile(t)));
            a->setTag(row + col * 65536);
            // Each cell is repainted as its own animation ends, in the colour drawn for this tap.
            a->getAnimation()->setMovementEventCallFunc(
                [this, colour](gf::Armature* arm, gf::MovementEventType type, const std::string& name) {
                    if (type == gf::MovementEventType::Complete && name == "33_2_anim")
                        repaintCell(arm->getTag() & 0xFF, arm->getTag() / 65536, colour);
                    animationEvent(arm, type, name);
                });
            a->getAnimation()->play("33_2_anim");
            addChild(a, 3000);
        } else {
            repaintCell(row, col, colour);
        }
    }
    // Heard even with sound effects switched off.
    if (gf::Audio* audio = gameAudio()) audio->playEffect("item2.mp3", false, 1.0f, 0.0f, 1.0f);
    if (itemMode == itemmode::kBlockRecolour) itemMode = itemmode::kNone;
    disarmItem(2);
}

void LevelModeLayer::repaintCell(int row, int col, int colour) {
    TileSprite* old = elementAt(row, col);
    // An empty cell stays empty; a tile already bursting is left to burst.
    if (!old || old->exploding) return;
    // The selection and the hint must not keep a tile that goes back to the pool.
    if (std::find(pendingArray.begin(), pendingArray.end(), old) != pendingArray.end()) {
        clearSelection();
        updateTipScore();
    }
    if (std::find(tipsArray.begin(), tipsArray.end(), old) != tipsArray.end()) clearTips();
    session().paint(cellIndex(row, col), colour);
    cell(row, col) = nullptr;
    old->onRemove();
    TileSpritePool* pl = pool();
    TileSprite* tile = pl ? pl->GetElement(static_cast<eElementType>(colour)) : nullptr;
    if (!tile) return;
    tile->setRow(row);
    tile->setCol(col);
    tile->setScale(0.88f);
    tile->setPosition(positionOfElement(row, col));
    elementLayer->addChild(tile, 10);
    cell(row, col) = tile;
}

void LevelModeLayer::openColourPicker(TileSprite* tile) {
    idleTime = 0;
    clearSelection();
    updateTipScore();
    ColourPickerDialog* picker = ColourPickerDialog::create();
    if (!picker) return;
    // Over the board's middle, a little towards the tile's column, above its row.
    const float boardMiddle = originX + (colCount - 1) * params.pitch * 0.5f;
    picker->layoutPosition = {boardMiddle + static_cast<float>(tile->getCol() * 10 - 50), tile->getPositionY() + 120};
    picker->owner = this;
    picker->tile = tile;
    picker->InitMenu();
    picker->ConfigLayout();
    tile->setLocalZOrder(5000);
    addChild(picker, 3000);
    if (gf::Sprite* hint = item(3).hint) {
        hint->stopAllActions();
        hint->runAction(gf::FadeOut::create(0.3));
    }
}

bool LevelModeLayer::changeElementColor(TileSprite* tile, int colour) {
    if (!tile || tile->exploding || colour < 0 || colour > 4) return false;
    const int row = tile->getRow(), col = tile->getCol();
    if (elementAt(row, col) != tile) return false;  // gone back to the pool meanwhile
    if (!payForUse(3)) return false;
    repaintCell(row, col, colour);
    changedRow_ = row;
    changedCol_ = col;
    return true;
}

void LevelModeLayer::disarmColourPicker() {
    if (gf::ui::Widget* b = item(3).button) {
        b->stopAllActions();
        b->setScale(1.0f);
    }
    itemMode = itemmode::kNone;
}

void LevelModeLayer::spawnChangeColorEffect() {
    gf::Armature* a = gf::Armature::create("daoju_huojian_3_1");
    if (!a) return;
    // At the picked cell (its first tile is back in the pool by now).
    gf::Vec2 at = VisibleRect::center();
    if (insideBoard(changedRow_, changedCol_)) at = elementLayer->convertToWorldSpace(positionOfElement(changedRow_, changedCol_));
    else if (touchedElement) at = worldOfTile(touchedElement);
    a->setPosition(convertToNodeSpace(at));
    a->getAnimation()->setMovementEventCallFunc(
        [this](gf::Armature* arm, gf::MovementEventType type, const std::string& name) { animationEvent(arm, type, name); });
    a->getAnimation()->play("bomb3");
    addChild(a, 1100);
}
