// The classic mode's layer.
#include "game/modes/GameLayer_Classic.h"

#include "engine/core/Layer.h"
#include "game/base/WorkingLayers.h"
#include "game/state/GameManage.h"

gf::Scene* GameLayer_Classic::createScene() {
    gf::Scene* scene = gf::Scene::create();
    if (GameLayer_Classic* layer = create()) scene->addChild(layer);
    return scene;
}

GameLayer_Classic* GameLayer_Classic::create() {
    auto* layer = new GameLayer_Classic();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

GameLayer_Classic::GameLayer_Classic() : ClassicScreenLayer(kClassicBoardParams) {}

GameLayer_Classic::~GameLayer_Classic() {
    // A newer classic layer may already have taken the pointer.
    if (gClassicWorkingLayer.get() == this) gClassicWorkingLayer = nullptr;
}

bool GameLayer_Classic::init() {
    if (!gf::ColorLayer::initWithColor({0, 0, 0, 0})) return false;
    if (GameManage::classicMatrixProgressValid) restoreSaved = true;
    gClassicWorkingLayer = this;
    return buildScreen();
}
