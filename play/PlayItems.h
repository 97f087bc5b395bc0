// The level mode's three play items as rules: what each costs, how a use is paid, and which cells
// each acts on. The session plays them (Session::useItem); the screen arms them and shows them.
#pragma once

#include <cstdint>
#include <vector>

#include "rules/Board.h"

namespace play {

// The items, numbered as the profile keeps their stock (item 1, 2, 3).
enum class Item : std::uint8_t {
    Hammer = 1,         // bursts a tile and its eight neighbours, paying 10 a tile
    BlockRecolour = 2,  // paints a tile and its neighbours one colour drawn from the deal
    ColourPicker = 3,   // paints one tile a colour the player picks
};
inline constexpr int kItemCount = 3;

// The coins a use costs when the player holds none of the item.
int itemPrice(Item item);

// How a use is paid: by one held item when the player has any, else by the price in coins; never
// both. Nothing is paid (`paid` false) when the player has neither.
struct ItemPayment {
    bool paid = false;
    int stockAfter = 0;
    int coinsAfter = 0;
};
ItemPayment payForItem(Item item, int stock, int coins);
// Whether the player can use the item at all (an item held, or its price in coins).
inline bool canPayForItem(Item item, int stock, int coins) { return payForItem(item, stock, coins).paid; }

// The cells a hammer or a block recolour acts on around `index`: the cell itself, then those of its
// eight neighbours that hold a tile — left, right, below, above, above-left, above-right,
// below-left, below-right. No cells for an empty cell.
std::vector<std::uint8_t> blockAround(const rules::Board& board, int index);

}  // namespace play
