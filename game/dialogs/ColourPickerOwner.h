// What the colour picker needs of the screen that opened it (the level mode): to repaint the
// tile, to show the repaint, to refresh its item counts and to put the picker's item down.
#pragma once

class TileSprite;

class ColourPickerOwner {
public:
    virtual ~ColourPickerOwner() = default;
    // Replaces the tile by one of `colour` and pays the use; false (nothing done or paid) when the
    // tile is null, already bursting or no longer on the board, or the use cannot be paid.
    virtual bool changeElementColor(TileSprite* tile, int colour) = 0;
    // The burst of colour over the repainted cell.
    virtual void spawnChangeColorEffect() = 0;
    // The item counts on the owner's buttons, after the picker has been paid.
    virtual void updateItemCount() = 0;
    // The picker closes (with or without a change): its item's button stops pulsing and no item
    // is armed any more.
    virtual void disarmColourPicker() = 0;
};
