// The classic mode's layer.
#include "game/modes/GameLayer_Classic.h"

#include "engine/core/Engine.h"
#include "game/app/WorkingLayers.h"
#include "game/platform/GlobalPlatform.h"
#include "game/state/GameManage.h"

gf::Scene* GameLayer_Classic::createScene() {
    gf::Scene* scene = gf::Scene::create();
    auto* layer = new GameLayer_Classic();
    if (layer->init()) scene->addChild(layer);
    layer->release();
    return scene;
}

GameLayer_Classic::GameLayer_Classic() : GameBoardLayer(kClassicBoardParams) {}

GameLayer_Classic::~GameLayer_Classic() {
    // A newer classic layer may already have taken the pointer.
    if (gClassicWorkingLayer.get() == this) gClassicWorkingLayer = nullptr;
}

bool GameLayer_Classic::init() {
    if (!gf::ColorLayer::initWithColor({0, 0, 0, 0})) return false;
    if (GameManage::classicMatrixProgressValid) restoreSaved = true;
    gClassicWorkingLayer = this;
    undo.initializeOwner(this);
    createElementLayer();
    GameManage::registerCoinListener(this);
    hintBlocked = false;
    settleStep = &GameBoardLayer::tickClassic;
    initGeometry();
    initInput();
    const gf::Size win = gf::Engine::get() ? gf::Engine::get()->getWinSize() : gf::Size(640, 1136);
    initTipPreview({win.width * 0.5f, win.height * 0.82f});
    GlobalPlatform::prepareFullAd();
    restart();
    initBackGroundGrid();
    return true;
}
