// The screen factories the app hands over at launch.
#include "game/app/ScreenFactories.h"

#include "game/app/MainMenuLayer.h"
#include "game/base/ModeScenes.h"
#include "game/board/BoardLayer.h"
#include "game/dialogs/ResultDialog.h"
#include "game/modes/LevelModeLayer.h"
#include "game/modes/ClassicModeLayer.h"
#include "game/modes/SurvivalModeLayer.h"

void installScreenFactories() {
    setModeLayerFactory(kModeCasual, [] { return LevelModeLayer::create(); });
    setModeLayerFactory(kModeClassic, [] { return ClassicModeLayer::create(); });
    setModeLayerFactory(kModeSurvive, [] { return SurvivalModeLayer::create(); });
    setMenuSceneFactory(&MainMenuLayer::createScene);
    BoardLayer::resultSceneFactory = [](const FinishedGame& finished) { return ResultDialog::createScene(finished); };
}
