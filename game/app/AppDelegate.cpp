// Launch, background and foreground of the game.
#include "game/app/AppDelegate.h"
#include "game/app/SaveNotice.h"

#include <string>
#include <vector>

#include "engine/assets/FileSystem.h"
#include "engine/audio/Audio.h"
#include "engine/core/Services.h"
#include "game/app/LoadingLayer.h"
#include "game/app/ScreenFactories.h"
#include "game/base/GameEnv.h"
#include "game/base/ScreenLayout.h"
#include "game/base/VisibleRect.h"
#include "game/base/WorkingLayers.h"
#include "game/board/BoardStates.h"
#include "game/base/Words.h"
#include "game/board/TileSpritePool.h"
#include "game/state/Profile.h"

namespace {
// The canvas follows the frame: the design box of its shape (portrait or landscape) shows whole,
// as large as the frame allows, and the canvas reaches to the frame's every edge. When the frame
// changes (a window resized, a phone turned), the screens lay themselves out again.
void fixDesignCanvas(gf::Engine& engine) {
    engine.getView().setDesignChooser(&screen::designBoxFor, gf::ResolutionPolicy::ShowAll);
    engine.setCanvasListener([&engine] {
        VisibleRect::lazyInit();
        screen::layOutTree(engine.getRunningScene());
        screen::layOutTree(engine.getNotificationNode());
    });
}
}  // namespace

std::function<gf::Layer*()> AppDelegate::firstLayerFactory = &AppDelegate::defaultFirstLayer;

gf::Layer* AppDelegate::defaultFirstLayer() { return LoadingLayer::create(); }

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching() {
    gf::Engine* engine = gf::Engine::get();

    // The screens below the app learn how the modes, the menu and the result dialog are made.
    installScreenFactories();

    // Every random choice of the game draws from this generator.
    gf::Random::seed(fixedSeed ? *fixedSeed : static_cast<std::uint32_t>(gf::Clock::nowSeconds()));
    if (!engine) return true;

    fixDesignCanvas(*engine);

    // Sixty frames a second.
    engine->setAnimationInterval(1.0f / 60.0f);

    // Bare file names are found through these folders, in this order; a theme's own pictures
    // (res/themes/<theme>/<folder>) come before the folder they stand in for.
    std::vector<std::string> searchPaths;
    const int theme = Profile::themeInUse = Profile::theme();
    for (const char* folder : {"common", "effect", "effect3", "elements", "gameui", "loading", "sound", "sounds"}) {
        if (theme > 0) searchPaths.push_back(std::string("res/themes/") + Profile::kThemeNames[theme] + "/" + folder);
        searchPaths.push_back(std::string("res/") + folder);
    }
    // The music starts at full volume.
    if (gf::Audio* audio = engine->getAudio()) audio->setMusicVolume(1.0f);
    gf::FileSystem::setSearchPaths(searchPaths);
    words::useLanguage(Profile::language());

    // The profile holder, the visible rectangle, and the profile and saved boards from the store.
    Profile::getInstance();
    VisibleRect::lazyInit();
    Profile::loadData();
    Profile::applyMotionSetting();

    // The environment record. The pool is only constructed here; the loading screen fills it.
    gEnvObj.settingsStore = engine->getSettingsStore();
    gEnvObj.audioEngine = engine->getAudio();
    gEnvObj.elementPool = createElementPool();

    // The first scene, holding the loading screen (or the layer a host or a test chose).
    gf::Scene* scene = gf::Scene::create();
    if (firstLayerFactory) {
        if (gf::Layer* layer = firstLayerFactory()) scene->addChild(layer);
    }
    engine->runWithScene(scene);
    // Over every screen: the notice that progress cannot be saved right now.
    engine->setNotificationNode(SaveNotice::create());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    if (gf::Engine* engine = gf::Engine::get()) engine->stopAnimation();
    if (gEnv->audioEngine) gEnv->audioEngine->pauseMusic();

    // Only a board being played is saved; one sliding in or ending keeps what the store holds.
    SavableModeLayer* layers[] = {gWorkingLayer.savable(), gClassicWorkingLayer.savable(),
                                  gSurviveWorkingLayer.savable()};
    for (SavableModeLayer* layer : layers) {
        if (layer && gamestate::acceptsTouches(layer->getGameState())) {
            layer->saveMatrixData();
            Profile::saveData();
        }
    }
}

void AppDelegate::applicationWillEnterForeground() {
    if (gf::Engine* engine = gf::Engine::get()) engine->startAnimation();
    if (Profile::MusicOn && gEnv->audioEngine) gEnv->audioEngine->resumeMusic();
}
