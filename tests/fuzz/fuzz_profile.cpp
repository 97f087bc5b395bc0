// Fuzzes the stored records as the game loads them: any bytes (or an integer) under "data" and
// "mtdata" are loaded by Profile::loadData, then every mode that exists is opened on the saved
// board, played for a moment and saved again. Nothing may crash or reach outside a record, the
// first-run grant follows the loaded record, and a board the game saves holds only -1 to 5.
//
// Input: byte 0 holds flags (1: "data" present, 2: "mtdata" present, 4: "data" is an integer,
// 8: "mtdata" is an integer), bytes 1 and 2 the length of the "data" value (little-endian, cut to
// what is there); "data" follows, then "mtdata" takes the rest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/audio/RecordingAudio.h"
#include "engine/core/Engine.h"
#include "engine/core/Layer.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"
#include "runner/Driver.h"
#include "engine/store/MemoryStore.h"
#include "game/app/ScreenFactories.h"
#include "game/base/GameEnv.h"
#include "game/base/ModeScenes.h"
#include "game/base/SavableModeLayer.h"
#include "game/base/VisibleRect.h"
#include "game/base/WorkingLayers.h"
#include "game/board/BoardLayer.h"
#include "game/board/TileSpritePool.h"
#include "game/state/Profile.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

struct World {
    gf::Engine engine;
    gf::desktop::Driver driver{engine};
    gf::RecordingAudio audio;
    gf::MemoryStore store;
    gf::NullRenderer renderer;
    World() {
        engine.getView().setFrameSize({640, 1136});
        engine.getView().setDesignResolutionSize({640, 1136}, gf::ResolutionPolicy::FixedHeight);
        engine.setAudio(&audio);
        engine.setSettingsStore(&store);
        engine.setRenderer(&renderer);
        engine.runWithScene(gf::Scene::create());
        driver.step();
        gEnvObj.settingsStore = &store;
        gEnvObj.audioEngine = &audio;
        gEnvObj.elementPool = createElementPool();
        VisibleRect::lazyInit();
        installScreenFactories();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    gf::fuzz::quietLog();
    static World* world = new World();  // lives for the whole run, like the game's process
    if (size < 3) return 0;
    const int flags = bytes[0];
    const std::size_t dataLength = std::min<std::size_t>(bytes[1] | (bytes[2] << 8), size - 3);
    const std::string data(reinterpret_cast<const char*>(bytes + 3), dataLength);
    const std::string mtdata(reinterpret_cast<const char*>(bytes + 3 + dataLength), size - 3 - dataLength);

    gf::MemoryStore& store = world->store;
    store.values.clear();
    if (flags & 1) {
        if (flags & 4) store.setInt("data", static_cast<int>(data.size()));
        else store.setBytes("data", data);
    }
    if (flags & 2) {
        if (flags & 8) store.setInt("mtdata", 5);
        else store.setBytes("mtdata", mtdata);
    }
    Profile::resetForTests();
    Profile::getInstance();
    Profile::loadData();

    // The grant follows the loaded record: a profile that was not initialised gets the 500 coins.
    // A short value leaves the missing bytes of the field 0.
    std::int32_t storedInitialized = 0;
    if ((flags & 5) == 1 && data.size() > 52)
        std::memcpy(&storedInitialized, data.data() + 52, std::min<std::size_t>(data.size() - 52, 4));
    if (storedInitialized == 0 && (Profile::playerData.initialized != 1 || Profile::playerData.coins != 500))
        __builtin_trap();
    if (storedInitialized != 0 && Profile::playerData.initialized != storedInitialized) __builtin_trap();

    for (int mode : {kModeCasual, kModeClassic, kModeSurvive}) {
        gf::Layer* layer = createModeLayer(mode, true);
        if (!layer) continue;
        gf::Ref<gf::Layer> hold(layer);  // a game that ends at once replaces its scene; the layer stays readable
        world->engine.replaceScene(createSceneWith(layer));
        world->driver.step(150);
        bool playing = false;
        if (gf::Scene* running = world->engine.getRunningScene())
            for (gf::Node* child : running->getChildren()) playing = playing || child == layer;
        if (auto* board = dynamic_cast<BoardLayer*>(layer); board && playing) {
            for (int tap = 0; tap < 4; ++tap) {
                const int row = bytes[tap % size] % std::max(board->rowCount, 1);
                const int col = bytes[(tap + 1) % size] % std::max(board->colCount, 1);
                world->driver.queueTap(board->convertToWorldSpace(board->positionOfElement(row, col)));
                world->driver.step(20);
            }
            if (auto* savable = dynamic_cast<SavableModeLayer*>(layer); savable && savable->getGameState() == 0) {
                savable->saveMatrixData();
                Profile::saveData();
                const std::int32_t* region = board->params.savedRegion ? board->params.savedRegion() : nullptr;
                for (int i = 0; region && i < board->rowCount * board->colCount; ++i)
                    if (region[i] < -1 || region[i] > 5) __builtin_trap();  // the game stores only -1 to 5
            }
        }
        if (auto b = store.getBytes("data"); !b || b->size() != sizeof(PlayerData)) __builtin_trap();
        if (auto m = store.getBytes("mtdata"); !m || m->size() != sizeof(SavedBoards)) __builtin_trap();
        world->engine.replaceScene(gf::Scene::create());
        world->driver.step(2);
    }
    if (Profile::playerData.coins < 0 && storedInitialized == 0) __builtin_trap();
    return 0;
}
