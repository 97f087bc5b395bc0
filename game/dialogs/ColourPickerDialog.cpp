// The colour picker dialog.
#include "game/dialogs/ColourPickerDialog.h"

#include <string>

#include "engine/actions/Action.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/core/Engine.h"
#include "engine/core/Sprite.h"
#include "game/base/DialogSupport.h"
#include "game/board/TileSprite.h"
#include "game/state/Profile.h"

using gf::ui::TouchEventType;
using gf::ui::Widget;

namespace {
// Lets the player choose a new colour for one tile and passes the choice to the owner. InitMenu
// builds the mask and layout, and keepInside places the picker with its pointer over the tile. A
// press goes from onColourButton through sameColor to changeToColor, which throws a ball, and land
// applies the colour when the ball arrives. Both ways out, land and OnClose, set the tile's
// z-order to 0 and disarm the owner before removing the dialog.
std::string colourFrame(int colour) { return std::string(elementNormal[colour]) + ".png"; }
}  // namespace

void ColourPickerDialog::InitMenu() {
    buildFrame(mask, "layermask.png", 90);
    LoadLayout();
}

void ColourPickerDialog::LoadLayout() {
    if (!loadLayoutOnce(mask, layoutRoot, "changecolor.ExportJson")) return;

    if (Widget* close = Widget::seekByName(layoutRoot, "btnclose"))
        close->addTouchEventListener([this](Widget* s, TouchEventType t) { onBtnClose(s, t); });
    pointer = Widget::seekByName(layoutRoot, "zhishiqi");
    // Invisible until sameColor fades it in.
    if ((notice = Widget::seekByName(layoutRoot, "samecolortips"))) notice->setOpacity(0);

    for (int k = 1; k <= 5; ++k) {
        Widget* b = Widget::seekByName(layoutRoot, "btnegg" + std::to_string(k));
        if (!b) continue;
        b->addTouchEventListener([this, k](Widget* s, TouchEventType t) { onColourButton(k, s, t); });
        const int tag = b->getTag();
        // The button keeps the layout's size (its touch area) with the colour's picture.
        if (auto* button = dynamic_cast<gf::ui::Button*>(b); button && tag >= 0 && tag <= 5)
            if (gf::SpriteFrameCache::instance().getSpriteFrameByName(colourFrame(tag)))
                DialogSupport::setButtonImage(button, colourFrame(tag));
    }

    setKeyButtons(layoutRoot, {"btnegg1", "btnegg2", "btnegg3", "btnegg4", "btnegg5", "btnclose"}, "btnclose");

    // The moves are relative and add up to zero (6 - 6 + 3 - 3), so the bounce ends at the height
    // where it began.
    layoutRoot->runAction(gf::Sequence::create({
        gf::DelayTime::create(0.1),
        gf::MoveBy::create(0.05, {0, 6}),
        gf::MoveBy::create(0.05, {0, -6}),
        gf::MoveBy::create(0.05, {0, 3}),
        gf::MoveBy::create(0.05, {0, -3}),
    }));
}

void ColourPickerDialog::ConfigLayout() {
    if (!layoutRoot) return;
    layoutRoot->setPosition(layoutPosition);
    if (pointer && tile) {
        // The tile's x in the space of the board's layer, which holds the picker: its tiles'
        // layer stands in it unscaled.
        const gf::Node* parent = tile->getParent();
        const float tileX = tile->getPositionX() + (parent ? parent->getPositionX() : 0.0f);
        // The pointer is placed relative to the layout: a tile at x 100 in a layer at 20, with
        // layoutPosition.x 70, gives 50.
        pointer->setPositionX(tileX - layoutPosition.x);
    }
}

void ColourPickerDialog::onEnter() {
    ModalDialog::onEnter();
    keepInside();
}

void ColourPickerDialog::keepInside() {
    if (!layoutRoot || !layoutRoot->getParent()) return;
    // Starts again from the unshifted position, so repeated calls do not add up their shifts.
    ConfigLayout();
    // ConfigLayout resets the pointer's x but not its y, and the shift below changes both. The y
    // from the layout is therefore remembered on the first call and put back on each later one.
    if (pointer && !pointerYKnown_) {
        pointerY_ = pointer->getPositionY();
        pointerYKnown_ = true;
    }
    if (pointer) pointer->setPositionY(pointerY_);
    const gf::Size canvas = screen::canvas();
    const gf::Rect box = screen::shownBounds(layoutRoot);
    constexpr float kMargin = 8;
    float dx = 0, dy = 0;
    // On a canvas 640 wide, a box at x 500 with width 200 ends at 700, past the limit of 632, so
    // dx is 632 - 500 - 200 = -68. The left edge is tested first and wins if both sides stick out.
    // Vertically only the top is tested.
    if (box.origin.x < kMargin) dx = kMargin - box.origin.x;
    else if (box.origin.x + box.size.width > canvas.width - kMargin) dx = canvas.width - kMargin - box.origin.x - box.size.width;
    if (box.origin.y + box.size.height > canvas.height - kMargin) dy = canvas.height - kMargin - box.origin.y - box.size.height;
    if (dx == 0 && dy == 0) return;
    // The picker moves; its pointer stays over the tile.
    layoutRoot->setPosition(layoutRoot->getPosition() + gf::Vec2(dx, dy));
    if (pointer) pointer->setPosition(pointer->getPosition() - gf::Vec2(dx, dy));
}

void ColourPickerDialog::onBtnItem1(Widget* s, TouchEventType t) { onColourButton(1, s, t); }
void ColourPickerDialog::onBtnItem2(Widget* s, TouchEventType t) { onColourButton(2, s, t); }
void ColourPickerDialog::onBtnItem3(Widget* s, TouchEventType t) { onColourButton(3, s, t); }
void ColourPickerDialog::onBtnItem4(Widget* s, TouchEventType t) { onColourButton(4, s, t); }
void ColourPickerDialog::onBtnItem5(Widget* s, TouchEventType t) { onColourButton(5, s, t); }

void ColourPickerDialog::onColourButton(int k, Widget* sender, TouchEventType type) {
    if (type != TouchEventType::Ended || !sender) return;
    // One choice per opening: one replacement of the tile, one payment.
    if (choiceMade) return;
    // The tag is compared with the tile's colour, but k - 1 is what gets applied, so the layout
    // must give btnegg3 the tag 2, and so on. A match leaves choiceMade unset, and the player can
    // choose again.
    if (sameColor(sender->getTag())) return;
    changeToColor(k - 1, sender->getWorldPosition());
}

bool ColourPickerDialog::sameColor(int colour) {
    if (!tile || colour != tile->getImgIndex()) return false;
    if (notice) {
        // A repeated press cuts off the running fade and starts it again from invisible.
        notice->stopAllActions();
        notice->setOpacity(0);
        notice->runAction(gf::Sequence::create({
            gf::FadeIn::create(0.2),
            gf::DelayTime::create(0.1),
            gf::FadeOut::create(0.2),
        }));
    }
    return true;
}

void ColourPickerDialog::changeToColor(int colour, gf::Vec2 from) {
    if (colour < 0 || colour > 4 || choiceMade) return;
    // Set before the ball flies, so further presses during the 0.43 seconds until land are
    // ignored.
    choiceMade = true;
    gf::Sprite* ball = nullptr;
    if (gf::SpriteFrame* f = gf::SpriteFrameCache::instance().getSpriteFrameByName(colourFrame(colour)))
        ball = gf::Sprite::createWithSpriteFrame(f);
    if (!ball) ball = gf::Sprite::create();  // without its picture the ball still lands
    // The ball becomes a child of this dialog, so the button's world position, and the tile's
    // below, are converted into its space.
    ball->setPosition(convertToNodeSpace(from));
    addChild(ball, 100);
    // Without a tile the ball jumps on the spot, and land still runs to close the picker.
    gf::Vec2 target = ball->getPosition();
    if (tile) {
        const gf::Node* parent = tile->getParent();
        target = convertToNodeSpace(parent ? parent->convertToWorldSpace(tile->getPosition()) : tile->getPosition());
    }
    ball->runAction(gf::Sequence::create({
        gf::JumpTo::create(0.3, target, 100, 1),
        gf::DelayTime::create(0.13),
        gf::CallFunc::create([this, colour] { land(colour); }),
    }));
}

void ColourPickerDialog::land(int colour) {
    // Paid (by the owner) only when the tile did take the colour (it may have left the board meanwhile).
    if (owner && owner->changeElementColor(tile, colour)) {
        owner->spawnChangeColorEffect();
        Profile::playSoundEffect("item3.mp3");
    }
    // Done whether or not the colour was taken.
    if (tile) tile->setLocalZOrder(0);
    if (owner) owner->disarmColourPicker();
    // Comes last: removal may free this dialog, so its members must not be used afterwards.
    removeFromParent();  // the ball and the mask go with it
}

// choiceMade is not consulted, so the button also answers while the ball is in flight.
void ColourPickerDialog::onBtnClose(Widget*, TouchEventType type) {
    if (type != TouchEventType::Ended) return;
    Profile::playSoundEffect("plinkett_click2.mp3");
    OnClose();
}

// Leaves without asking the owner for a colour change, so the tile stays as it is.
void ColourPickerDialog::OnClose() {
    if (tile) tile->setLocalZOrder(0);
    if (owner) owner->disarmColourPicker();
    removeFromParent();
}
