// Opens the game's modes. The menu, the result dialog and the prompts go through here, so that
// they need not know how each mode layer is built.
#pragma once

namespace gf {
class Layer;
class Scene;
}  // namespace gf

// The modes by the number the result dialog keeps (its `resultMode`).
enum GameModeId { kModeCasual = 0, kModeClassic = 1, kModeSurvive = 2 };

// A new, initialised layer of that mode (autoreleased), or null for an unknown mode or when
// the layer's initialisation failed.
gf::Layer* createModeLayer(int mode);

// A new scene holding a new layer of that mode (the scene stays empty when the layer failed).
// Null for an unknown mode.
gf::Scene* createModeScene(int mode);
