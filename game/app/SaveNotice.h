// The small notice over every screen while the player's progress cannot be saved (a full disk,
// a file another game holds). It asks the settings store, and while saving fails it has the
// store try again every couple of seconds, so that progress is saved once the fault is gone even
// when the player changes nothing meanwhile.
#pragma once

#include "engine/core/Node.h"

namespace gf {
class SettingsStore;
}

class SaveNotice : public gf::Node {
public:
    static SaveNotice* create() { return gf::createNode<SaveNotice>(); }
    bool init();
    void update(float dt) override;
    double quietFor() const override;

    static constexpr const char* kText = "Progress cannot be saved right now";
    static constexpr float kRetrySeconds = 2.0f;

    bool isShown() const { return isVisible(); }

private:
    gf::SettingsStore* store() const;

    float sinceRetry_ = 0;
};
