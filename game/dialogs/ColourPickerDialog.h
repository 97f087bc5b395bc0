// The colour picker of the third play item: five colour buttons over the tapped tile; the chosen
// colour is thrown onto the tile as a ball, and when it lands the tile takes that colour and the
// item is paid. Choosing the tile's own colour is refused; closing costs nothing.
#pragma once

#include "engine/ui/Widget.h"
#include "game/dialogs/ColourPickerOwner.h"
#include "game/dialogs/ModalDialog.h"

namespace gf {
class Sprite;
}
class TileSprite;

class ColourPickerDialog : public ModalDialog {
public:
    static ColourPickerDialog* create() { return gf::createNode<ColourPickerDialog>(); }
    ColourPickerDialog() = default;
    ~ColourPickerDialog() override = default;

    // The dialog takes every touch (ModalDialog), so the board cannot be played while it is open.

    // Mask, touch blocker and layout; called by the opener once owner, tile and layoutPosition
    // are set.
    void InitMenu();
    // Once it is on the screen, the picker is moved in where it would cross the canvas's edges.
    void onEnter() override;
    // Loads "changecolor.ExportJson" once.
    void LoadLayout();
    // Places the layout at layoutPosition and the pointer over the tile.
    void ConfigLayout();

    // "btnegg1" to "btnegg5": colours 0 to 4.
    void onBtnItem1(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    void onBtnItem2(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    void onBtnItem3(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    void onBtnItem4(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    void onBtnItem5(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    // True (and the notice flashes) when `colour` is the tile's own.
    bool sameColor(int colour);
    // Throws a ball of `colour` from the world point `from` onto the tile.
    void changeToColor(int colour, gf::Vec2 from);
    // Leaves without a change or a cost.
    void onBtnClose(gf::ui::Widget* sender, gf::ui::TouchEventType type);
    void OnClose();

    // Set by the opener; not owned.
    ColourPickerOwner* owner = nullptr;
    TileSprite* tile = nullptr;
    gf::Vec2 layoutPosition;
    // Children of the dialog; not owned.
    gf::ui::Widget* layoutRoot = nullptr;
    gf::ui::Widget* pointer = nullptr;  // "zhishiqi"
    gf::ui::Widget* notice = nullptr;   // "samecolortips"
    gf::Sprite* mask = nullptr;
    // A colour has been chosen: the ball is on its way and every further choice is ignored.
    bool choiceMade = false;

private:
    void onColourButton(int k, gf::ui::Widget* sender, gf::ui::TouchEventType type);
    void land(int colour);

protected:
    void laidOut() override { keepInside(); }

private:
    void keepInside();
    float pointerY_ = 0;  // the pointer's place under the panel, as the layout has it
    bool pointerYKnown_ = false;
};
