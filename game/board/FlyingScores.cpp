// The flying score numbers.
#include "game/board/FlyingScores.h"

#include <algorithm>
#include <cmath>

#include "engine/core/LabelAtlas.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "game/base/DialogSupport.h"
#include "game/base/StringConverter.h"
#include "game/board/ClampedAdd.h"
#include "game/state/Profile.h"

namespace {
constexpr const char* kNumberAtlas = "gold_shuzi_24036.png";
// A flying number lands this close to the score label, and fades out over the last stretch.
constexpr float kFlyLandDistance = 6.0f;
constexpr float kFlyFadeDistance = 120.0f;
}

FlyScore FlyingScores::make(gf::Node* layer, gf::Vec2 from, std::int32_t points, gf::Vec2 target) {
    FlyScore fly;
    fly.score = points;
    if (fly.score <= 0) return fly;
    // Without the digit atlas the points still fly, on an invisible carrier.
    gf::Node* label = gf::LabelAtlas::create(StringConverter::toString(fly.score), kNumberAtlas, 24, 36, '0');
    if (!label) label = gf::Node::create();
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(from);
    layer->addChild(label, 1100);
    fly.startDistance = (target - from).length();
    gf::Node* plus = DialogSupport::spriteOfFrameOrEmpty("youxi_jiahao.png");
    plus->setAnchorPoint({1.0f, 0.5f});
    plus->setPosition(from.x - 30, from.y);
    layer->addChild(plus, 1100);
    // With less motion nothing flies across the screen: the carriers travel unseen, in the same
    // time, and the score label counts up in place as each one lands.
    if (Profile::reducedMotion()) {
        label->setVisible(false);
        plus->setVisible(false);
    }
    fly.label = label;
    fly.plusSprite = plus;
    return fly;
}

void FlyingScores::update(float dt, gf::Vec2 target, const std::function<void(std::int32_t)>& landed) {
    for (std::size_t i = 0; i < flying_.size();) {
        const FlyScore fly = flying_[i];
        const gf::Vec2 toTarget = target - fly.label->getPosition();
        const float distance = toTarget.length();
        if (distance < kFlyLandDistance || fly.label->getPositionY() > target.y) {
            fly.label->removeFromParentAndCleanup(true);
            fly.plusSprite->removeFromParentAndCleanup(true);
            flying_.erase(flying_.begin() + static_cast<std::ptrdiff_t>(i));
            landed(fly.score);
            continue;
        }
        // Fast across the board, slower for the last 60 units; shrinking as it comes closer.
        const float speed = distance < 60 ? 300.0f : 900.0f;
        const gf::Vec2 step = toTarget * (1.0f / distance) * (dt * speed);
        const float startDistance = fly.startDistance != 0 ? fly.startDistance : 100.0f;
        const float scale = std::max(distance / startDistance * 1.3f, 0.88f);
        // Over the last stretch a number fades out, so the numbers arriving one after another
        // vanish into the score instead of piling up over it and the best score.
        const float distanceAfterStep = std::max(0.0f, distance - step.length());
        const float remaining =
            std::max(0.0f, distanceAfterStep - kFlyLandDistance) / (kFlyFadeDistance - kFlyLandDistance);
        const auto opacity = static_cast<std::uint8_t>(std::lround(255.0f * std::min(1.0f, remaining)));
        fly.label->setPosition(fly.label->getPosition() + step);
        fly.label->setScale(scale);
        fly.label->setOpacity(opacity);
        fly.plusSprite->setPosition(fly.plusSprite->getPosition() + step);
        fly.plusSprite->setScale(scale);
        fly.plusSprite->setOpacity(opacity);
        ++i;
    }
}

void FlyingScores::removeAll(const std::function<void(std::int32_t)>& landed) {
    const std::vector<FlyScore> flying = std::move(flying_);
    flying_.clear();
    for (const FlyScore& fly : flying) {
        fly.label->removeFromParentAndCleanup(true);
        fly.plusSprite->removeFromParentAndCleanup(true);
        if (landed) landed(fly.score);
    }
}

std::int32_t FlyingScores::points() const {
    std::int32_t points = 0;
    for (const FlyScore& fly : flying_) points = clampedAdd(points, fly.score);
    return points;
}
