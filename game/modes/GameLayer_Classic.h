// The classic mode: one 12 × 14 board per game, best score kept, bursts can be undone, and an
// unfinished board survives leaving the mode or the app.
#pragma once

#include "game/board/GameBoardLayer.h"

namespace gf {
class Scene;
}

class GameLayer_Classic : public GameBoardLayer {
public:
    // A new scene holding a new, initialised classic layer (without it if init fails).
    static gf::Scene* createScene();

    GameLayer_Classic();
    ~GameLayer_Classic() override;

    // Builds the board and starts the first game (restoring the saved board when there is one).
    bool init() override;
};
