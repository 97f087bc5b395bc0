// Armature registry, movement playback and the armature node.
#include "engine/anim/Armature.h"

#include <cmath>

namespace gf {

ArmatureDataManager& ArmatureDataManager::instance() {
    static ArmatureDataManager m;
    return m;
}

void ArmatureDataManager::addArmatureData(const ArmatureData& data) {
    armatures_[data.name] = std::make_shared<ArmatureData>(data);
}

const ArmatureData* ArmatureDataManager::getArmatureData(const std::string& name) const {
    auto it = armatures_.find(name);
    return it == armatures_.end() ? nullptr : it->second.get();
}

void ArmatureDataManager::clear() { armatures_.clear(); }

// --- playback ---

bool ArmatureAnimation::hasMovement(const std::string& name) const {
    return owner_->data_ && owner_->data_->movement(name) != nullptr;
}

void ArmatureAnimation::play(const std::string& movement, int /*blendFrames*/, int loop) {
    const MovementData* m = owner_->data_ ? owner_->data_->movement(movement) : nullptr;
    if (!m) return;
    current_ = m;
    currentName_ = movement;
    loopOverride_ = loop;
    frame_ = 0;
    finished_ = false;
    paused_ = false;
    startPending_ = true;
    Node::markSceneChanged();
}

void ArmatureAnimation::stop() {
    finished_ = true;
    startPending_ = false;
}

void ArmatureAnimation::update(float dt) {
    if (!current_ || paused_ || finished_) return;
    Ref<Node> keep(owner_);  // a handler may remove the armature from its parent
    const MovementData* m = current_;
    std::string name = currentName_;
    if (startPending_) {
        startPending_ = false;
        if (handler_) handler_(owner_, MovementEventType::Start, name);
        if (current_ != m || finished_) return;  // the handler changed the movement
    }
    int before = static_cast<int>(frame_);
    frame_ += static_cast<double>(dt) * 60.0 * speed_;
    if (static_cast<int>(frame_) != before) Node::markSceneChanged();
    const double length = m->frames > 0 ? m->frames : 1;
    bool loop = loopOverride_ >= 0 ? loopOverride_ != 0 : m->loop;
    if (frame_ < length) return;
    if (loop) {
        while (frame_ >= length && current_ == m && !finished_) {
            frame_ -= length;
            if (handler_) handler_(owner_, MovementEventType::LoopComplete, name);
        }
    } else {
        frame_ = length;
        finished_ = true;
        if (handler_) handler_(owner_, MovementEventType::Complete, name);
    }
}

// --- node ---

Armature::Armature() : animation_(std::make_unique<ArmatureAnimation>(this)) { setAnchorPoint({0.5f, 0.5f}); }

Armature* Armature::create(const std::string& name) {
    auto* a = new Armature();
    if (!a->init(name)) {
        a->release();
        return nullptr;
    }
    a->autorelease();
    return a;
}

bool Armature::init(const std::string& name) {
    data_ = ArmatureDataManager::instance().getArmatureData(name);
    if (!data_) return false;
    armatureName_ = name;
    return true;
}

void Armature::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit() {
    Node::onExit();
}

void Armature::update(float dt) { animation_->update(dt); }

}  // namespace gf
