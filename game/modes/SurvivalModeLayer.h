// The survival mode: the classic board, but when no group is left every tile turns to stone and
// the empty cells receive new tiles; the game ends when no group is left and fewer than two
// cells are empty. Stones never burst; they fall and shift with their columns like any tile.
#pragma once

#include "game/modes/ClassicScreenLayer.h"

namespace gf {
class Scene;
}

class SurvivalModeLayer : public ClassicScreenLayer {
public:
    static constexpr int kStone = 5;

    // A new scene holding a new, initialised survival layer (without it if init fails).
    static gf::Scene* createScene();
    // A new, initialised survival layer (autoreleased), or null when init fails.
    static SurvivalModeLayer* create();

    SurvivalModeLayer();
    // Leaves the coin listeners (the base does) and clears gSurviveWorkingLayer.
    ~SurvivalModeLayer() override;

    // As the classic layer's init; resumes the saved survival board without asking, and shows
    // the mode's title in "Image_subtype".
    bool init() override;

    // The stone conversion as the session made it: every tile becomes a stone, every empty cell
    // gets the new tile the session dealt there, dropping in; "changetostone.mp3" plays whatever
    // the sound switch says.
    void resetSurviveState();
    // At least two cells of the board are empty.
    bool hasFreePos() const;

    // A new tile of `kind` in (row, col): at its cell at once when placeDirectly, else dropping in
    // from half a window above it.
    void createAndDropElement(int row, int col, int kind, bool placeDirectly) override;
    // A new board stands every tile in its cell at once.
    void dealElement(int row, int col, int kind) override { createAndDropElement(row, col, kind, true); }

    // No group left: the stones form while two or more cells are empty, else the game is over.
    void noMoveLeft(int tilesLeft) override;
    // A touch on a stone ends the touch handling at once.
    bool ignoreTouch(TileSprite* touched) override;

protected:
    void layoutLoaded(gf::ui::Widget* root) override;

private:
    void gameOver();
};
