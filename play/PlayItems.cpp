// The play items' rules.
#include "play/PlayItems.h"

namespace play {

int itemPrice(Item item) {
    switch (item) {
        case Item::Hammer: return 20;
        case Item::BlockRecolour: return 50;
        case Item::ColourPicker: return 100;
    }
    return 0;
}

// Takes one from the stock first and touches the coins only when there is none: a BlockRecolour
// with stock 0 and 60 coins leaves 10. When neither suffices, paid stays false and the coins are
// unchanged.
ItemPayment payForItem(Item item, int stock, int coins) {
    // A negative stock counts as none, and stockAfter then comes back as 0.
    ItemPayment payment{false, stock < 0 ? 0 : stock, coins};
    if (payment.stockAfter > 0) {
        payment.paid = true;
        --payment.stockAfter;
    } else if (coins >= itemPrice(item)) {
        payment.paid = true;
        payment.coinsAfter = coins - itemPrice(item);
    }
    return payment;
}

std::vector<std::uint8_t> blockAround(const rules::Board& board, int index) {
    std::vector<std::uint8_t> block;
    // The range tests must come before atIndex, which is then reached only with an index on the
    // board.
    if (index < 0 || index >= board.cellCount() || board.atIndex(index) == rules::kEmpty) return block;
    const int r = board.rowOf(index), c = board.colOf(index);
    block.push_back(static_cast<std::uint8_t>(index));
    // The tapped cell comes first, then side neighbours, then diagonals; a corner cell yields at
    // most 4 entries.
    const int around[8][2] = {{r, c - 1},     {r, c + 1},     {r - 1, c},     {r + 1, c},
                              {r + 1, c - 1}, {r + 1, c + 1}, {r - 1, c - 1}, {r - 1, c + 1}};
    for (const auto& cell : around)
        if (board.inside(cell[0], cell[1]) && board.at(cell[0], cell[1]) != rules::kEmpty)
            block.push_back(static_cast<std::uint8_t>(board.indexOf(cell[0], cell[1])));
    return block;
}

}  // namespace play
