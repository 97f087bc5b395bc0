// Armature registry, movement playback and the armature node.
#include "engine/anim/Armature.h"

#include <algorithm>
#include <cmath>

namespace gf {

namespace {

BonePose poseOf(const BoneKey& k) {
    BonePose p;
    p.position = k.position;
    p.scaleX = k.scaleX;
    p.scaleY = k.scaleY;
    p.rotation = k.rotation;
    p.opacity = k.opacity;
    return p;
}

bool sameValues(const BoneKey& a, const BoneKey& b) {
    return a.position == b.position && a.scaleX == b.scaleX && a.scaleY == b.scaleY && a.rotation == b.rotation &&
           a.opacity == b.opacity;
}

// The pose of a bone with these keys at a (fractional) frame; keys are held before the first and
// after the last.
BonePose sampleKeys(const std::vector<BoneKey>* keys, double frame) {
    BonePose p;
    if (!keys || keys->empty()) return p;
    const auto& k = *keys;
    std::size_t next = 0;
    while (next < k.size() && k[next].frame <= frame) ++next;
    // The shown picture: named by the last key at or before `frame` (the first key's state is
    // held before it); none named yet means the bone's default.
    const double g = std::max(frame, static_cast<double>(k.front().frame));
    for (std::size_t i = k.size(); i-- > 0;)
        if (k[i].frame <= g && !k[i].display.empty()) {
            p.display = &k[i].display;
            break;
        }
    if (next == 0) {
        const std::string* d = p.display;
        p = poseOf(k.front());
        p.display = d;
        return p;
    }
    const BoneKey& a = k[next - 1];
    if (next == k.size()) {
        const std::string* d = p.display;
        p = poseOf(a);
        p.display = d;
        return p;
    }
    const BoneKey& b = k[next];
    float t = eased(a.easing, static_cast<float>((frame - a.frame) / (b.frame - a.frame)));
    p.position = a.position + (b.position - a.position) * t;
    p.scaleX = a.scaleX + (b.scaleX - a.scaleX) * t;
    p.scaleY = a.scaleY + (b.scaleY - a.scaleY) * t;
    p.rotation = a.rotation + (b.rotation - a.rotation) * t;
    p.opacity = static_cast<float>(a.opacity) + (static_cast<float>(b.opacity) - static_cast<float>(a.opacity)) * t;
    return p;
}

// A bone without children shows nothing while its opacity is 0, whatever else its keys do.
bool invisibleLeaf(bool hasChildren, const BonePose& a, const BonePose& b) {
    return !hasChildren && a.opacity == 0 && b.opacity == 0;
}

bool samePose(const BonePose& a, const BonePose& b) {
    bool sameDisplay = a.display == b.display || (a.display && b.display && *a.display == *b.display);
    return sameDisplay && a.position == b.position && a.scaleX == b.scaleX && a.scaleY == b.scaleY &&
           a.rotation == b.rotation && a.opacity == b.opacity;
}

// Links bones to their parents and keys, orders them for drawing and works out in which frames
// each movement changes what is shown.
void prepare(ArmatureData& d) {
    for (std::size_t i = 0; i < d.bones.size(); ++i) {
        d.bones[i].parentIndex = -1;
        if (d.bones[i].parent.empty()) continue;
        for (std::size_t p = 0; p < i; ++p)
            if (d.bones[p].name == d.bones[i].parent) d.bones[i].parentIndex = static_cast<int>(p);
    }
    d.drawOrder.resize(d.bones.size());
    for (std::size_t i = 0; i < d.bones.size(); ++i) d.drawOrder[i] = static_cast<int>(i);
    std::stable_sort(d.drawOrder.begin(), d.drawOrder.end(),
                     [&](int a, int b) { return d.bones[a].z < d.bones[b].z; });

    std::vector<bool> hasChildren(d.bones.size(), false);
    for (const auto& bone : d.bones)
        if (bone.parentIndex >= 0) hasChildren[static_cast<std::size_t>(bone.parentIndex)] = true;

    for (auto& [name, m] : d.movements) {
        m.frames = std::max(m.frames, 1);
        m.keysByBone.assign(d.bones.size(), nullptr);
        for (std::size_t i = 0; i < d.bones.size(); ++i) {
            auto it = m.bones.find(d.bones[i].name);
            if (it != m.bones.end() && !it->second.empty()) m.keysByBone[i] = &it->second;
        }
        // A difference array over the frames: +1 where a change starts, -1 after it ends.
        const int n = m.frames;
        std::vector<int> delta(static_cast<std::size_t>(n) + 2, 0);
        auto mark = [&](int from, int to) {
            from = std::clamp(from, 0, n);
            to = std::clamp(to, 0, n);
            if (from > to) return;
            ++delta[static_cast<std::size_t>(from)];
            --delta[static_cast<std::size_t>(to) + 1];
        };
        m.wrapChanges = false;
        for (std::size_t b = 0; b < m.keysByBone.size(); ++b) {
            const auto* keys = m.keysByBone[b];
            if (!keys) continue;
            const auto& k = *keys;
            const bool leaf = !hasChildren[b];
            const std::string* shown = &d.bones[b].display;
            for (std::size_t i = 0; i < k.size(); ++i) {
                // A glint that turns or shrinks while it is transparent changes nothing on screen.
                const bool hidden = leaf && k[i].opacity == 0 && (i + 1 >= k.size() || k[i + 1].opacity == 0);
                if (i + 1 < k.size() && !sameValues(k[i], k[i + 1]) && !hidden) {
                    if (k[i].easing == Easing::Hold) mark(k[i + 1].frame, k[i + 1].frame);
                    else mark(k[i].frame + 1, k[i + 1].frame);
                }
                if (!k[i].display.empty()) {
                    if (i > 0 && *shown != k[i].display && !(leaf && k[i].opacity == 0)) mark(k[i].frame, k[i].frame);
                    shown = &k[i].display;
                }
            }
            const BonePose first = sampleKeys(keys, 0), last = sampleKeys(keys, n);
            if (!samePose(first, last) && !invisibleLeaf(!leaf, first, last)) m.wrapChanges = true;
        }
        m.changes.assign(static_cast<std::size_t>(n) + 1, false);
        int running = 0;
        for (int f = 0; f <= n; ++f) {
            running += delta[static_cast<std::size_t>(f)];
            m.changes[static_cast<std::size_t>(f)] = running > 0;
        }
        m.nextChange.assign(static_cast<std::size_t>(n) + 1, n + 1);
        for (int f = n, next = n + 1; f >= 0; --f) {
            if (m.changes[static_cast<std::size_t>(f)]) next = f;
            m.nextChange[static_cast<std::size_t>(f)] = next;
        }
    }
}

}  // namespace

ArmatureDataManager& ArmatureDataManager::instance() {
    static ArmatureDataManager m;
    return m;
}

void ArmatureDataManager::addArmatureData(const ArmatureData& data) {
    auto d = std::make_shared<ArmatureData>(data);
    prepare(*d);
    armatures_[data.name] = std::move(d);
}

const ArmatureData* ArmatureDataManager::getArmatureData(const std::string& name) const {
    auto it = armatures_.find(name);
    return it == armatures_.end() ? nullptr : it->second.get();
}

std::shared_ptr<const ArmatureData> ArmatureDataManager::findArmatureData(const std::string& name) const {
    auto it = armatures_.find(name);
    return it == armatures_.end() ? nullptr : it->second;
}

void ArmatureDataManager::clear() {
    armatures_.clear();
    files_.clear();
}

// --- playback ---

bool ArmatureAnimation::hasMovement(const std::string& name) const {
    return owner_->data_ && owner_->data_->movement(name) != nullptr;
}

void ArmatureAnimation::currentPose(std::vector<BonePose>& out) const {
    const ArmatureData* d = owner_->data_;
    out.assign(d ? d->bones.size() : 0, BonePose{});
    if (!d || !current_) return;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = sampleKeys(i < current_->keysByBone.size() ? current_->keysByBone[i] : nullptr, frame_);
    if (blendLength_ > 0 && frame_ < blendLength_ && blendFrom_.size() == out.size()) {
        float t = static_cast<float>(frame_ / blendLength_);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const BonePose& a = blendFrom_[i];
            BonePose& b = out[i];
            b.position = a.position + (b.position - a.position) * t;
            b.scaleX = a.scaleX + (b.scaleX - a.scaleX) * t;
            b.scaleY = a.scaleY + (b.scaleY - a.scaleY) * t;
            b.rotation = a.rotation + (b.rotation - a.rotation) * t;
            b.opacity = a.opacity + (b.opacity - a.opacity) * t;
        }
    }
}

void ArmatureAnimation::play(const std::string& movement, int blendFrames, int loop) {
    const MovementData* m = owner_->data_ ? owner_->data_->movement(movement) : nullptr;
    if (!m) return;
    int blend = blendFrames >= 0 ? blendFrames : m->blendFrames;
    if (blend > 0 && current_) {
        currentPose(blendFrom_);
        blendLength_ = blend;
    } else {
        blendFrom_.clear();
        blendLength_ = 0;
    }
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

double ArmatureAnimation::quietFor() const {
    if (!current_ || paused_ || finished_ || speed_ <= 0) return kQuietForever;
    const MovementData* m = current_;
    if (startPending_ || frame_ < blendLength_ || m->changes.empty()) return 0;
    // The next frame that shows a change (frame f changes what is shown once frame_ reaches
    // it), else the movement's end, where a loop wraps or the handler hears of it.
    const double length = m->frames > 0 ? m->frames : 1;
    const int last = std::min(static_cast<int>(m->changes.size()) - 1, static_cast<int>(std::ceil(length)) - 1);
    double due = length;
    const int from = std::max(0, static_cast<int>(std::floor(frame_)) + 1);
    if (from <= last && m->nextChange[static_cast<std::size_t>(from)] <= last) due = m->nextChange[static_cast<std::size_t>(from)];
    return std::max(0.0, due - frame_) / (60.0 * speed_);
}

void ArmatureAnimation::update(float dt) {
    if (!current_ || paused_ || finished_) return;
    const MovementData* m = current_;
    if (startPending_) {
        startPending_ = false;
        if (handler_) {
            Ref<Node> keep(owner_);  // a handler may remove the armature from its parent
            const std::string name = currentName_;
            handler_(owner_, MovementEventType::Start, name);
            if (current_ != m || finished_) return;  // the handler changed the movement
        }
    }
    const double before = frame_;
    frame_ += static_cast<double>(dt) * 60.0 * speed_;
    const double length = m->frames > 0 ? m->frames : 1;
    bool loop = loopOverride_ >= 0 ? loopOverride_ != 0 : m->loop;

    // Only a change of what is shown needs a redraw: a resting tile costs nothing.
    auto changedBetween = [&](double from, double to) {
        if (m->changes.empty()) return true;
        int a = static_cast<int>(std::floor(from)) + 1, b = static_cast<int>(std::floor(to));
        a = std::max(a, 0);
        b = std::min(b, static_cast<int>(m->changes.size()) - 1);
        return a <= b && m->nextChange[static_cast<std::size_t>(a)] <= b;
    };
    bool changed = before < blendLength_;
    if (frame_ < length) {
        changed = changed || changedBetween(before, frame_);
    } else if (loop) {
        changed = changed || changedBetween(before, length) || m->wrapChanges ||
                  changedBetween(-1, std::fmod(frame_, length));
    } else {
        changed = changed || changedBetween(before, length);
    }
    if (changed) Node::markSceneChanged();
    if (frame_ < length) return;
    Ref<Node> keep(owner_);  // a handler may remove the armature from its parent
    const std::string name = currentName_;
    if (loop) {
        while (frame_ >= length && current_ == m && !finished_) {
            frame_ -= length;
            blendLength_ = 0;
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
    dataRef_ = ArmatureDataManager::instance().findArmatureData(name);
    data_ = dataRef_.get();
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

double Armature::quietFor() const { return animation_->quietFor(); }

}  // namespace gf
