// The level mode's play items: what sets the three apart, and the widgets each one has on the
// screen. The operations are LevelModeLayer's (PlayItems.cpp).
#pragma once

namespace gf {
class Sprite;
namespace ui {
class Widget;
}
}  // namespace gf

inline constexpr int kPlayItemCount = 3;

// What sets a play item apart on the screen: the item mode while it is armed and the picture of
// its hint (its price and how a use is paid are play::itemPrice and play::payForItem).
struct PlayItemTerms {
    int mode;
    const char* hintFrame;
};

// Item k (1 hammer, 2 block recolour, 3 colour picker).
const PlayItemTerms& playItemTerms(int k);
// The item (1 to 3) that the item mode arms, or 0.
int playItemOfMode(int mode);

// One item's widgets on the screen; non-owning pointers to children of the layer, any of them
// null when the layout lacks it.
struct ItemSlot {
    gf::ui::Widget* button = nullptr;      // "item<k>btn", which arms and disarms it
    gf::ui::Widget* badge = nullptr;       // "item<k>nowcount", shown while the player has stock
    gf::ui::Widget* countLabel = nullptr;  // "item<k>curcount", the stock
    gf::Sprite* hint = nullptr;            // what the item does, shown while it is armed
};
