// Building the scene of a mode.
#include "game/app/ModeScenes.h"

#include <array>

#include "engine/core/Layer.h"
#include "game/modes/GameLayer_Casual.h"
#include "game/modes/GameLayer_Classic.h"
#include "game/modes/GameLayer_Survive.h"

namespace {
bool knownMode(int mode) { return mode == kModeCasual || mode == kModeClassic || mode == kModeSurvive; }

std::array<std::function<gf::Layer*()>, 3>& testFactories() {
    static std::array<std::function<gf::Layer*()>, 3> factories;
    return factories;
}
}  // namespace

gf::Layer* createModeLayer(int mode) {
    if (knownMode(mode) && testFactories()[static_cast<std::size_t>(mode)])
        return testFactories()[static_cast<std::size_t>(mode)]();
    switch (mode) {
        case kModeCasual: return GameLayer_Casual::create();
        case kModeClassic: return GameLayer_Classic::create();
        case kModeSurvive: return GameLayer_Survive::create();
        default: return nullptr;
    }
}

gf::Layer* createModeLayer(int mode, bool restoreSaved) {
    gf::Layer* layer = createModeLayer(mode);
    if (auto* restorable = dynamic_cast<RestorableModeLayer*>(layer)) restorable->setRestoreSaved(restoreSaved);
    return layer;
}

gf::Scene* createSceneWith(gf::Layer* layer) {
    gf::Scene* scene = gf::Scene::create();
    if (layer) scene->addChild(layer);
    return scene;
}

gf::Scene* createModeScene(int mode) {
    if (!knownMode(mode)) return nullptr;
    return createSceneWith(createModeLayer(mode));
}

void setModeLayerFactoryForTests(int mode, std::function<gf::Layer*()> factory) {
    if (knownMode(mode)) testFactories()[static_cast<std::size_t>(mode)] = std::move(factory);
}
