// Sprites.
#include "engine/core/Sprite.h"

#include "engine/core/Log.h"

namespace gf {

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

Sprite* Sprite::create() {
    auto* s = new Sprite();
    s->autorelease();
    return s;
}

Sprite* Sprite::create(const std::string& imageFile) {
    auto* s = new Sprite();
    if (!s->setTexture(imageFile)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* f = SpriteFrameCache::instance().getSpriteFrameByName(frameName);
    if (!f) {
        logPrint(LogPriority::Error, "assets", "missing sprite frame \"%s\"", frameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(f);
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    auto* s = new Sprite();
    s->setSpriteFrame(frame);
    s->autorelease();
    return s;
}

bool Sprite::setTexture(const std::string& imageFile) {
    Texture* t = TextureCache::instance().addImage(imageFile);
    if (!t) return false;
    setSpriteFrame(makeRef<SpriteFrame>(t).get());
    return true;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    frame_ = Ref<SpriteFrame>(frame);
    setContentSize(frame ? frame->size() : Size());
}

bool Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* f = SpriteFrameCache::instance().getSpriteFrameByName(frameName);
    if (!f) return false;
    setSpriteFrame(f);
    return true;
}

void Sprite::setFlippedX(bool f) {
    flippedX_ = f;
    markSceneChanged();
}

void Sprite::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    if (!frame_ || opacity == 0) return;
    Color3B c = getColor();
    Affine w = world;
    if (flippedX_) w = world * Affine{-1, 0, 0, 1, getContentSize().width, 0};
    renderer.drawTexture(*frame_->texture(), frame_->rect(), w, getContentSize(), {c.r, c.g, c.b, opacity}, blend_);
}

}  // namespace gf
