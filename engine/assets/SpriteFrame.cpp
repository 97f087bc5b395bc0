// Sprite-frame cache.
#include "engine/assets/SpriteFrame.h"

namespace gf {

SpriteFrameCache& SpriteFrameCache::instance() {
    static SpriteFrameCache c;
    return c;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    frames_[name] = Ref<SpriteFrame>(frame);
    ++generation_;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

void SpriteFrameCache::clear() {
    frames_.clear();
    ++generation_;
}

}  // namespace gf
