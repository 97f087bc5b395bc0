// Opens the game's screens by what they are: a mode, the menu. The screens below the app (the
// result dialog, the prompts, the modes themselves) go through here, so that none of them
// includes the screens above it; the app hands over how each one is made at launch
// (installScreenFactories), as it hands the board the result dialog's factory.
#pragma once

#include <functional>

namespace gf {
class Layer;
class Scene;
}  // namespace gf

// The modes by the number the result dialog keeps (its `resultMode`).
enum GameModeId { kModeCasual = 0, kModeClassic = 1, kModeSurvive = 2 };

// What the progress prompt's "continue" needs of the level-mode layer. LevelModeLayer derives
// from it; setRestoreSaved overwrites its `restoreSaved`, which init set from the progress flag.
// The first board is laid 0.8 s after init, so setting it right after creation is in time.
class RestorableModeLayer {
public:
    virtual ~RestorableModeLayer() = default;
    virtual void setRestoreSaved(bool restore) = 0;
};

// A new, initialised layer of that mode (autoreleased), or null for an unknown mode or when
// the layer's initialisation failed.
gf::Layer* createModeLayer(int mode);
// The same, and the layer's first board is the saved one exactly when `restoreSaved` (for a
// layer that is a RestorableModeLayer; any other layer is returned as made).
gf::Layer* createModeLayer(int mode, bool restoreSaved);

// A new scene holding a new layer of that mode (the scene stays empty when the layer failed).
// Null for an unknown mode.
gf::Scene* createModeScene(int mode);
// A new scene holding the given layer (none: an empty scene).
gf::Scene* createSceneWith(gf::Layer* layer);

// A new scene holding the main menu; null until the app has handed its factory over.
gf::Scene* createMenuScene();

// How the layer of a mode and the menu's scene are made: set by the app at launch.
void setModeLayerFactory(int mode, std::function<gf::Layer*()> factory);
void setMenuSceneFactory(std::function<gf::Scene*()> factory);

// Tests: createModeLayer makes that mode's layer with `factory` instead (an empty function goes
// back to the mode's own layer). Lets the screens that open modes be tested with a stand-in.
void setModeLayerFactoryForTests(int mode, std::function<gf::Layer*()> factory);
