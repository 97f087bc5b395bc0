// The notice that progress cannot be saved.
#include "game/app/SaveNotice.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Layer.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Widget.h"
#include "game/base/GameEnv.h"
#include "game/base/VisibleRect.h"

namespace {
constexpr float kHeight = 56.0f;
}

bool SaveNotice::init() {
    gf::Rect visible = VisibleRect::getVisibleRect();
    // A dark strip across the top of the visible area, the text in its middle.
    gf::ColorLayer* strip = gf::ColorLayer::create({20, 16, 40, 210});
    strip->setContentSize({visible.size.width, kHeight});
    strip->setPosition({visible.origin.x, visible.origin.y + visible.size.height - kHeight});
    addChild(strip);
    gf::ui::Text* text = gf::ui::Text::create(kText, 24);
    text->setTextColor({255, 214, 120, 255});
    text->setPosition({visible.size.width * 0.5f, kHeight * 0.5f});
    strip->addChild(text);
    setVisible(false);
    scheduleUpdate();
    return true;
}

gf::SettingsStore* SaveNotice::store() const { return gameSettings(); }

void SaveNotice::update(float dt) {
    gf::SettingsStore* s = store();
    bool failing = s && s->savingFails();
    if (failing) {
        sinceRetry_ += dt;
        if (sinceRetry_ >= kRetrySeconds) {
            sinceRetry_ = 0;
            failing = !s->retrySaving();
        }
    } else {
        sinceRetry_ = 0;
    }
    if (failing != isVisible()) setVisible(failing);
}

double SaveNotice::quietFor() const {
    // Saving starts or stops failing when the game writes, which is never in quiet time, or when
    // the browser's copy of the store fails or comes through, which wakes the page's loop; while
    // it fails, the next retry is due.
    gf::SettingsStore* s = store();
    const bool failing = s && s->savingFails();
    if (failing != isVisible()) return 0;
    return failing ? std::max(0.0, static_cast<double>(kRetrySeconds - sinceRetry_)) : gf::kQuietForever;
}
