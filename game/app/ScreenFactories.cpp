// The screen factories the app hands over at launch.
#include "game/app/ScreenFactories.h"

#include "game/app/LoginLayer.h"
#include "game/base/ModeScenes.h"
#include "game/board/GameBoardLayer.h"
#include "game/dialogs/GameJieSuanLayer.h"
#include "game/modes/GameLayer_Casual.h"
#include "game/modes/GameLayer_Classic.h"
#include "game/modes/GameLayer_Survive.h"

void installScreenFactories() {
    setModeLayerFactory(kModeCasual, [] { return GameLayer_Casual::create(); });
    setModeLayerFactory(kModeClassic, [] { return GameLayer_Classic::create(); });
    setModeLayerFactory(kModeSurvive, [] { return GameLayer_Survive::create(); });
    setMenuSceneFactory(&LoginLayer::createScene);
    GameBoardLayer::resultSceneFactory = [](const FinishedGame& finished) { return GameJieSuanLayer::createScene(finished); };
}
