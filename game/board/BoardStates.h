// The names of a board's states (`gameState`) and of the armed play item (`itemMode`). Both stay
// plain numbers, because the automation's state line prints them as numbers; these names say
// what each number means and the predicates say what a state allows.
#pragma once

namespace gamestate {

inline constexpr int kPlaying = 0;    // touches accepted, also while tiles still fall
inline constexpr int kEntering = 1;   // the board slides in
inline constexpr int kUnused = 2;     // no mode sets it; treated like the entry
inline constexpr int kBonus = 3;      // the remaining tiles explode and the bonus is paid
inline constexpr int kEnding = 4;     // the end sequence runs (also the survival mode's stones)
inline constexpr int kEmptying = 5;   // waiting for the board to empty
inline constexpr int kDecided = 6;    // the result is decided

// Only a board in play takes a tap on a tile or a mode's button, and only its board is saved
// when the app goes to the background.
constexpr bool acceptsTouches(int state) { return state == kPlaying; }
// The per-frame update counts idle time for the hint and runs the settle step in these states.
constexpr bool runsSettleStep(int state) { return state == kPlaying || state == kBonus || state == kEmptying; }
// The end sequence is running: the level has already settled the profile.
constexpr bool isEnding(int state) { return state == kBonus || state == kEnding; }

}  // namespace gamestate

namespace itemmode {

inline constexpr int kNone = 0;           // no play item armed
inline constexpr int kHammer = 1;         // item 1: the hammer bursts a tile and its neighbours
inline constexpr int kColourPicker = 2;   // item 3: the colour picker repaints one tile
inline constexpr int kBlockRecolour = 3;  // item 2: a tile and its neighbours take one random colour

constexpr bool isArmed(int mode) { return mode != kNone; }

}  // namespace itemmode
