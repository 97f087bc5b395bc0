// The first screen: a picture, a looping animation and a percentage, while the sounds, the
// sprite sheets and the element pool are prepared a step per frame; then the main menu.
#pragma once

#include <string>

#include "engine/core/Layer.h"

namespace gf::ui {
class Widget;
}

// The 27 sounds preloaded at start, in order (entry 16 is the background music), and the two
// sprite sheets. Empty until the first LoadingLayer is constructed.
extern std::string SoundArray[27];
extern std::string PlistFileArray[2];

class LoadingLayer : public gf::Layer {
public:
    static constexpr int kSoundCount = 27;
    static constexpr int kSheetCount = 2;

    static LoadingLayer* create() { return gf::createNode<LoadingLayer>(); }

    // Zeroes the counters and fills SoundArray and PlistFileArray.
    LoadingLayer();
    ~LoadingLayer() override = default;

    // One sound, one sheet and one pool step, the percentage, and the switch to the menu once
    // everything is ready.
    void update(float dt) override;
    // Builds the screen, registers the animation files, prepares the pool and starts the work.
    bool init() override;

    // A new scene with a new main menu, shown at once (no transition).
    void toMainMenuLayer();

    // Every entry of SoundArray has been handled. Set once per process.
    static inline bool bSoundFinish = false;
    // The switch to the main menu has been made. Set once per process.
    static inline bool bChangeLayer = false;
    // Tests only: the two flags back to their process-start value.
    static void resetForTests() { bSoundFinish = bChangeLayer = false; }

    int soundIndex = 0;                      // next SoundArray entry to handle
    int sheetIndex = 0;                      // next PlistFileArray entry to load
    gf::ui::Widget* percentLabel = nullptr;  // non-owning: "curpercent" of "percent.json"
};
