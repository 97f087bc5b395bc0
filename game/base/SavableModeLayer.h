// What the application delegate needs of a mode layer when the app goes to the background: its
// game state and the saving of its board.
#pragma once

class SavableModeLayer {
public:
    virtual ~SavableModeLayer() = default;
    // 0 while playing (touches accepted, also while tiles still fall).
    virtual int getGameState() const = 0;
    // Copies the board and its scores into the profile (which saves).
    virtual void saveMatrixData() = 0;
};
