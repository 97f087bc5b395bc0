// A fixture for the loading screen, the menu and the dialogs: the game launched on the headless
// harness with the built resources, the sprite sheets loaded, the platform bridge recorded, and
// stand-in mode layers that the screens open through ModeScenes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Armature.h"
#include "engine/assets/FileSystem.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/core/Services.h"
#include "engine/core/Sprite.h"
#include "engine/ui/LayoutReader.h"
#include "game/app/LoadingLayer.h"
#include "game/app/MainMenuLayer.h"
#include "game/base/DialogSupport.h"
#include "game/base/ModeScenes.h"
#include "game/board/TileSpritePool.h"
#include "tests/game/StateFixture.h"

namespace gf::test {

// A mode layer as the screens see it: it can be saved, its first board can be told to restore,
// and it claims every touch like a board does (without swallowing).
class StandInModeLayer : public Layer, public SavableModeLayer, public RestorableModeLayer {
public:
    static inline int created[3] = {0, 0, 0};
    static inline std::vector<StandInModeLayer*> live;

    explicit StandInModeLayer(int mode) : mode(mode) {
        // The level mode starts from the saved board when the profile has progress.
        restoreSaved = mode == kModeCasual && Profile::matrixProgressValid;
        ++created[mode];
        live.push_back(this);
        if (mode == kModeCasual) gWorkingLayer.bindSavable(this);
        auto listener = TouchListener::create();
        listener->onTouchBegan = [this](Touch&) {
            ++touches;
            return true;
        };
        addTouchListener(listener);
    }
    ~StandInModeLayer() override {
        std::erase(live, this);
        if (mode == kModeCasual && gWorkingLayer.savable() == this) gWorkingLayer = nullptr;
    }
    static StandInModeLayer* make(int mode) {
        auto* layer = new StandInModeLayer(mode);
        layer->init();
        layer->autorelease();
        return layer;
    }
    static void resetCounts() {
        for (int& c : created) c = 0;
    }

    int getGameState() const override { return gameState; }
    void saveMatrixData() override {
        ++saves;
        Profile::playerMatrixData.casualMatrix[0] = 2;  // a board with one tile
        Profile::setCurLevel(level);
        Profile::setCurScore(score);
    }
    void setRestoreSaved(bool restore) override { restoreSaved = restore; }

    int mode;
    bool restoreSaved = false;
    int gameState = 0;
    int saves = 0;
    int touches = 0;
    int level = 4, score = 3210;
};

class MenuTest : public StateTest {
protected:
    MenuTest() {
        const char* res = std::getenv("GF_RES_DIR");
        FileSystem::setResourceRoot(res ? res : GF_BINARY_DIR);
        // Launch sets these too; set here so that a test can look for content before it launches.
        FileSystem::setSearchPaths({"res/common", "res/effect", "res/effect3", "res/elements", "res/gameui",
                                    "res/loading", "res/sound", "res/sounds"});
        LoadingLayer::resetForTests();
        StandInModeLayer::resetCounts();
        for (int mode = 0; mode < 3; ++mode)
            setModeLayerFactoryForTests(mode, [mode] { return StandInModeLayer::make(mode); });
        GlobalPlatform::setBridge(&bridge);
        setLogSink([](LogPriority, const std::string&, const std::string&) {});
    }
    ~MenuTest() override {
        h.engine.end();
        h.frames(1);
        dropPool();
        for (int mode = 0; mode < 3; ++mode) setModeLayerFactoryForTests(mode, nullptr);
        FileSystem::setResourceRoot(".");
        FileSystem::setSearchPaths({});
        LoadingLayer::resetForTests();
    }

    // Launches the game with no first screen, then loads what the loading screen would have:
    // the sheets and the animation files.
    void launchWithoutLoading() {
        dropPool();
        AppDelegate::firstLayerFactory = nullptr;
        launch();
        for (const char* sheet : {"gameui0.plist", "gameui1.plist"})
            SpriteFrameCache::instance().addSpriteFramesWithFile(sheet);
        ArmatureDataManager::instance().addArmatureFileInfo("jl_shikuai_1.ExportJson");
    }

    // Launch makes a new pool each time (kept for the life of the process); a new launch
    // starts without the old one.
    static void dropPool() { gEnvObj.elementPool = nullptr; }
    // Everything class-level back to a fresh process, for the next case of a table.
    void freshProcess() {
        dropPool();
        resetGameState();
        GlobalPlatform::setBridge(&bridge);
        StandInModeLayer::resetCounts();
    }

    // Today is fixed; the bonus date in the store says it was (or was not) collected today.
    static constexpr LocalDate kToday{2027, 3, 20};
    void setBonusCollectedToday(bool collected) {
        Clock::setFixedDate(kToday);
        if (collected) {
            h.store.setInt("awardyear", kToday.year);
            h.store.setInt("awardmonth", kToday.month);
            h.store.setInt("awardday", kToday.day);
        } else {
            h.store.setInt("awardday", kToday.day - 1);
        }
    }

    // Skips the test when a layout the game ships is not built yet.
    bool haveContent(std::initializer_list<const char*> files) {
        for (const char* f : files)
            if (!FileSystem::exists(f)) return false;
        return true;
    }

    // Shows a new main menu at once and lets it enter.
    MainMenuLayer* showMenu() {
        h.engine.replaceScene(MainMenuLayer::createScene());
        h.frames(1);
        return menu();
    }
    MainMenuLayer* menu() const { return findIn<MainMenuLayer>(h.scene()); }

    template <class T>
    static T* findIn(Node* root) {
        if (!root) return nullptr;
        if (auto* t = dynamic_cast<T*>(root)) return t;
        for (Node* c : root->getChildren())
            if (T* t = findIn<T>(c)) return t;
        return nullptr;
    }
    template <class T>
    T* find() const {
        return findIn<T>(h.scene());
    }

    // Taps the middle of a widget found by name under `root` (a real touch through the
    // dispatcher, so anything above it gets it first), and steps the frame that delivers it.
    void tapWidget(Node* root, const std::string& name) {
        ui::Widget* w = ui::Widget::seekByName(root, name);
        ASSERT_NE(w, nullptr) << name;
        Size s = w->getContentSize();
        ASSERT_GT(s.width, 0) << name << " has no size to tap";
        h.tap(w->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f}));
        h.frames(1);
    }

    // Runs a new scene holding a stand-in layer of that mode (as if the mode were being played).
    StandInModeLayer* playStandIn(int mode) {
        StandInModeLayer* layer = StandInModeLayer::make(mode);
        h.engine.replaceScene(createSceneWith(layer));
        h.frames(1);
        return layer;
    }
    std::string normalImage(Node* root, const char* button) const {
        auto* b = dynamic_cast<ui::Button*>(ui::Widget::seekByName(root, button));
        return b ? b->getNormalName() : "(no button)";
    }

    // Steps until a scene change and any fade are over.
    void settle() { h.seconds(0.7); }

    int countCalls(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : bridge.calls)
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    RecordingBridge bridge;
};

}  // namespace gf::test
