// The classic mode's layer.
#include "game/modes/ClassicModeLayer.h"

#include "engine/core/Layer.h"
#include "game/base/ModeScenes.h"
#include "game/base/WorkingLayers.h"
#include "game/state/Profile.h"

// Creates the classic mode's layer and the scene around it, and keeps gClassicWorkingLayer
// pointing at the layer from init() until its destructor runs.
gf::Scene* ClassicModeLayer::createScene() { return createSceneWith(create()); }

ClassicModeLayer* ClassicModeLayer::create() { return gf::createNode<ClassicModeLayer>(); }

ClassicModeLayer::ClassicModeLayer() : ClassicScreenLayer(kClassicBoardParams) {}

ClassicModeLayer::~ClassicModeLayer() {
    // A newer classic layer may already have taken the pointer.
    if (gClassicWorkingLayer.get() == this) gClassicWorkingLayer = nullptr;
}

bool ClassicModeLayer::init() {
    if (!gf::ColorLayer::initWithColor({0, 0, 0, 0})) return false;
    // Set before buildScreen(), which ends by calling restart(): the first board is then continued
    // from the profile instead of dealt.
    if (Profile::classicMatrixProgressValid) restoreSaved = true;
    gClassicWorkingLayer = this;
    return buildScreen();
}
