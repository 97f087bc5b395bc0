// The classic mode: one 12 × 14 board per game, best score kept, bursts can be undone, and an
// unfinished board survives leaving the mode or the app.
#pragma once

#include "game/modes/ClassicScreenLayer.h"

namespace gf {
class Scene;
}

class ClassicModeLayer : public ClassicScreenLayer {
public:
    // A new scene holding a new, initialised classic layer (without it if init fails).
    static gf::Scene* createScene();
    // A new, initialised classic layer (autoreleased), or null when init fails.
    static ClassicModeLayer* create();

    ClassicModeLayer();
    // Leaves the coin listeners (the base does) and clears gClassicWorkingLayer.
    ~ClassicModeLayer() override;

    // Builds the screen and starts the first game, restoring the saved classic board (and its
    // score) when the profile holds one.
    bool init() override;
};
