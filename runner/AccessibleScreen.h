// What the screen shows, in words, for a screen reader: the running screen and the dialogs open
// over it with their buttons (in the keys' focus order) and texts, the board cell by cell with
// each tile's colour, shape and group, and the figures a player follows (score, best, target,
// coins). The page builds its accessible layer over the canvas from it, and acts through the
// same touches a player's finger would make.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Types.h"

namespace gf {
class Engine;
}

namespace gf::desktop {

// A design point → the point where the page shows it (its CSS pixels).
using PagePoint = std::function<Vec2(Vec2 design)>;

// The screen as one JSON object (see AccessibleScreen.cpp for its fields); every box is in the
// page's points as `toPage` maps them.
std::string accessibleScreen(Engine& engine, const PagePoint& toPage);

// Acts for the page's layer, as a touch would: "press LAYER INDEX" presses the INDEX-th button of
// the layer the description named LAYER; "cell ROW COL" taps the board's cell (rows counted from
// the top, from 1, as the description counts them). Returns "" when the touch was queued, else
// what is wrong (the button is gone, hidden or disabled; no such cell; touches are off).
std::string accessibleAct(Engine& engine, const std::string& what);

// The words for one board cell: "row 3, column 5, red heart, group of 7" (rows from the top).
std::string cellWords(int rowFromTop, int column, int kind, int groupSize);

}  // namespace gf::desktop
