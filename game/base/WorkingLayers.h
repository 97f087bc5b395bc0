// The process-wide pointers to the live layer of each mode. A mode layer sets its pointer to
// itself in init and clears it in its destructor:
//     gClassicWorkingLayer = this;      // in ClassicModeLayer::init
//     gClassicWorkingLayer = nullptr;   // in ~ClassicModeLayer
// The mode types derive (through the shared board layer) from SavableModeLayer; assigning a
// typed pointer also records that interface, so the application delegate can save the running
// board without knowing the mode classes, and the modes plug in without any change here.
#pragma once

#include <cstddef>

#include "game/base/SavableModeLayer.h"

class LevelModeLayer;
class ClassicModeLayer;
class SurvivalModeLayer;

// A non-owning pointer to a mode layer that behaves like `T*` and also answers the layer's
// SavableModeLayer side.
template <class T>
class WorkingLayer {
public:
    WorkingLayer& operator=(std::nullptr_t) {
        layer_ = nullptr;
        savable_ = nullptr;
        return *this;
    }
    // U is the mode type (complete where the mode assigns itself).
    template <class U>
    WorkingLayer& operator=(U* layer) {
        layer_ = layer;
        savable_ = layer;
        return *this;
    }
    T* get() const { return layer_; }
    T* operator->() const { return layer_; }
    operator T*() const { return layer_; }  // NOLINT: used like the plain pointer
    bool operator==(std::nullptr_t) const { return layer_ == nullptr && savable_ == nullptr; }

    SavableModeLayer* savable() const { return savable_; }
    // Binds only the save side, with no mode object (tests use a stand-in layer).
    void bindSavable(SavableModeLayer* savable) {
        layer_ = nullptr;
        savable_ = savable;
    }

private:
    T* layer_ = nullptr;
    SavableModeLayer* savable_ = nullptr;
};

extern WorkingLayer<LevelModeLayer> gWorkingLayer;
extern WorkingLayer<ClassicModeLayer> gClassicWorkingLayer;
extern WorkingLayer<SurvivalModeLayer> gSurviveWorkingLayer;
