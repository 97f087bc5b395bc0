// Drawing armatures: each bone's picture with its keyframed transform, parents first.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "engine/anim/Armature.h"
#include "engine/assets/FileSystem.h"
#include "engine/assets/SpriteFrame.h"

namespace gf {

namespace {

// The sprite frame of a display name: a frame of the loaded sheets, else a whole image file. A
// name found nowhere is looked up again only once more sheets have been loaded, so a missing one
// costs a hash lookup per frame and logs nothing.
SpriteFrame* frameFor(const std::string& name) {
    if (name.empty()) return nullptr;
    SpriteFrameCache& frames = SpriteFrameCache::instance();
    if (SpriteFrame* f = frames.getSpriteFrameByName(name)) return f;
    struct Entry {
        std::size_t sheetFrames = 0;
        Ref<SpriteFrame> frame;
    };
    static std::unordered_map<std::string, Entry> images;
    auto it = images.find(name);
    if (it != images.end() && (it->second.frame || it->second.sheetFrames == frames.size()))
        return it->second.frame.get();
    Entry e;
    e.sheetFrames = frames.size();
    Texture* t = TextureCache::instance().find(name);
    if (!t && FileSystem::exists(name)) t = TextureCache::instance().addImage(name);
    if (t) e.frame = makeRef<SpriteFrame>(t);
    SpriteFrame* result = e.frame.get();
    images[name] = std::move(e);
    return result;
}

// Bone space to parent space: translate, rotate clockwise, scale.
Affine boneTransform(Vec2 position, float rotation, float sx, float sy) {
    float rad = rotation * std::numbers::pi_v<float> / 180.0f;
    float cs = rotation == 0 ? 1.0f : std::cos(rad);
    float sn = rotation == 0 ? 0.0f : std::sin(rad);
    return {cs * sx, -sn * sx, sn * sy, cs * sy, position.x, position.y};
}

}  // namespace

void Armature::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    if (!data_ || opacity == 0) return;
    // Scratch kept between calls: the board draws some 170 armatures a frame.
    static thread_local std::vector<BonePose> pose;
    static thread_local std::vector<Affine> boneWorld;
    static thread_local std::vector<float> boneOpacity;
    animation_->currentPose(pose);
    const auto& bones = data_->bones;
    boneWorld.assign(bones.size(), Affine{});
    boneOpacity.assign(bones.size(), 1.0f);
    // Parents are declared before their children, so one pass in file order resolves the chain.
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const BonePose& p = pose[i];
        Affine local = boneTransform(bones[i].position + p.position, p.rotation, p.scaleX, p.scaleY);
        float alpha = std::clamp(p.opacity / 255.0f, 0.0f, 1.0f);
        int parent = bones[i].parentIndex;
        if (parent >= 0 && static_cast<std::size_t>(parent) < i) {
            boneWorld[i] = boneWorld[static_cast<std::size_t>(parent)] * local;
            boneOpacity[i] = boneOpacity[static_cast<std::size_t>(parent)] * alpha;
        } else {
            boneWorld[i] = local;
            boneOpacity[i] = alpha;
        }
    }
    const Color3B c = getColor();
    const std::uint64_t generation = SpriteFrameCache::instance().generation();
    if (found_.size() != bones.size() || foundGeneration_ != generation) {
        found_.assign(bones.size(), FoundFrame{});
        foundGeneration_ = generation;
    }
    for (int index : data_->drawOrder) {
        auto i = static_cast<std::size_t>(index);
        if (i >= bones.size()) continue;
        auto a = static_cast<std::uint8_t>(std::lround(boneOpacity[i] * static_cast<float>(opacity)));
        if (a == 0) continue;
        const std::string& shown = pose[i].display ? *pose[i].display : bones[i].display;
        // The names are the armature data's own strings, alive as long as this armature.
        FoundFrame& known = found_[i];
        if (known.name != &shown || !known.frame) known = {&shown, frameFor(shown)};
        SpriteFrame* f = known.frame;
        if (!f || !f->texture()) continue;
        Size s = f->size();
        Affine centred = world * boneWorld[i] * Affine{1, 0, 0, 1, -s.width * 0.5f, -s.height * 0.5f};
        renderer.drawTexture(*f->texture(), f->rect(), centred, s, {c.r, c.g, c.b, a}, bones[i].blend);
    }
}

}  // namespace gf
