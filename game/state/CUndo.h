// The undo history of the classic and survival modes: the records of the positions before each
// burst, and the listener (the mode layer) that performs an undo.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// One position: index 0 the committed score, then the 14 × 12 board row-major (row 0 the bottom
// row), -1 for an empty cell, else the tile's kind.
using UndoRecord = std::array<std::int32_t, 169>;
static_assert(sizeof(UndoRecord) == 676);

constexpr int kUndoScoreIndex = 0;
constexpr int kUndoColumns = 12;
constexpr int kUndoRows = 14;
// Index of cell (row, col) in an UndoRecord.
constexpr int undoCellIndex(int row, int col) { return 1 + row * kUndoColumns + col; }

// What performs an undo (the mode layer).
class IUndoListener {
public:
    virtual ~IUndoListener() = default;
    virtual void undoAction() = 0;
};

// Embedded in a mode layer. The layer pushes, pops and clears `history` itself.
class CUndo {
public:
    // Not owned; the layer makes itself the owner in its init.
    void initializeOwner(IUndoListener* listener) { owner = listener; }
    bool hasHistory() const { return !history.empty(); }
    // Asks the owner to undo the last burst; nothing without an owner.
    void undoAction() {
        if (owner) owner->undoAction();
    }

    std::vector<UndoRecord> history;  // oldest first
    IUndoListener* owner = nullptr;
};
