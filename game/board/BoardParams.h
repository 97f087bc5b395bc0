// What a mode sets of the shared board engine: the grid, its geometry, and where the board and
// its scores are kept in the profile.
#pragma once

#include <cstdint>

struct BoardParams {
    int colCount = 12;
    int rowCount = 14;
    float pitch = 50.84f;      // distance between cell centres
    float halfPitch = 25.42f;  // hop before a fall, margin of the frame and of the touch area
    float tileScale = 0.7298f;
    float gridScale = 0.82f;        // scale of the checkerboard cells and of the frame
    // The screen around the board (design units): the header strip above it, the bar strip with
    // the buttons below it, and the line of the selected group's preview.
    float headerHeight = 160.0f;
    float barHeight = 130.0f;
    float tipHeight = 36.0f;

    // The mode's region of Profile::playerMatrixData (rowCount × colCount cells).
    std::int32_t* (*savedRegion)() = nullptr;
    void (*resetSavedRegion)() = nullptr;
    // The score saved with the board; a null getter restores no score.
    int (*savedScore)() = nullptr;
    void (*setSavedScore)(int) = nullptr;
    int (*bestScore)() = nullptr;
    void (*setBestScore)(int) = nullptr;

    // The mode (0 level, 1 classic, 2 survival): the session's rules (play::ModeRules: undo, stones)
    // and the result dialog follow it.
    int resultMode = 1;
    const char* layoutFile = "";      // the mode's layout (its "compeleteanimdown" panel animation)
};

// The three boards of the game.
extern const BoardParams kCasualBoardParams;
extern const BoardParams kClassicBoardParams;
extern const BoardParams kSurviveBoardParams;
