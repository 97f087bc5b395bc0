// The classic mode's layer.
#include "game/modes/ClassicModeLayer.h"

#include "engine/core/Layer.h"
#include "game/base/WorkingLayers.h"
#include "game/state/Profile.h"

gf::Scene* ClassicModeLayer::createScene() {
    gf::Scene* scene = gf::Scene::create();
    if (ClassicModeLayer* layer = create()) scene->addChild(layer);
    return scene;
}

ClassicModeLayer* ClassicModeLayer::create() {
    auto* layer = new ClassicModeLayer();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

ClassicModeLayer::ClassicModeLayer() : ClassicScreenLayer(kClassicBoardParams) {}

ClassicModeLayer::~ClassicModeLayer() {
    // A newer classic layer may already have taken the pointer.
    if (gClassicWorkingLayer.get() == this) gClassicWorkingLayer = nullptr;
}

bool ClassicModeLayer::init() {
    if (!gf::ColorLayer::initWithColor({0, 0, 0, 0})) return false;
    if (Profile::classicMatrixProgressValid) restoreSaved = true;
    gClassicWorkingLayer = this;
    return buildScreen();
}
