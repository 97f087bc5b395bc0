// Building the scene of a mode.
#include "game/base/ModeScenes.h"

#include <array>

#include "engine/core/Layer.h"

namespace {
bool knownMode(int mode) { return mode == kModeCasual || mode == kModeClassic || mode == kModeSurvive; }

using ModeFactories = std::array<std::function<gf::Layer*()>, 3>;

ModeFactories& appFactories() {
    static ModeFactories factories;
    return factories;
}

ModeFactories& testFactories() {
    static ModeFactories factories;
    return factories;
}

std::function<gf::Scene*()>& menuFactory() {
    static std::function<gf::Scene*()> factory;
    return factory;
}
}  // namespace

gf::Layer* createModeLayer(int mode) {
    if (!knownMode(mode)) return nullptr;
    const auto index = static_cast<std::size_t>(mode);
    if (testFactories()[index]) return testFactories()[index]();
    if (appFactories()[index]) return appFactories()[index]();
    return nullptr;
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

gf::Scene* createMenuScene() { return menuFactory() ? menuFactory()() : nullptr; }

void setModeLayerFactory(int mode, std::function<gf::Layer*()> factory) {
    if (knownMode(mode)) appFactories()[static_cast<std::size_t>(mode)] = std::move(factory);
}

void setMenuSceneFactory(std::function<gf::Scene*()> factory) { menuFactory() = std::move(factory); }

void setModeLayerFactoryForTests(int mode, std::function<gf::Layer*()> factory) {
    if (knownMode(mode)) testFactories()[static_cast<std::size_t>(mode)] = std::move(factory);
}
