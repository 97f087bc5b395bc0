// Building the scene of a mode.
#include "game/app/ModeScenes.h"

#include "engine/core/Layer.h"
#include "game/modes/GameLayer_Casual.h"

gf::Layer* createModeLayer(int mode) {
    switch (mode) {
        // Each mode's layer is created here once it exists.
        case kModeCasual: return GameLayer_Casual::create();
        default: return nullptr;
    }
}

gf::Scene* createModeScene(int mode) {
    if (mode != kModeCasual && mode != kModeClassic && mode != kModeSurvive) return nullptr;
    gf::Scene* scene = gf::Scene::create();
    if (gf::Layer* layer = createModeLayer(mode)) scene->addChild(layer);
    return scene;
}
