// Sprites: a node showing a sprite frame, of a sheet or of a whole image file.
#pragma once

#include <string>

#include "engine/assets/SpriteFrame.h"
#include "engine/core/Node.h"
#include "engine/render/Renderer.h"

namespace gf {

class Sprite : public Node {
public:
    // Null when the image or frame cannot be found (the game treats that as a missing asset).
    static Sprite* create(const std::string& imageFile);
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // An empty sprite with no frame.
    static Sprite* create();

    bool setTexture(const std::string& imageFile);
    void setSpriteFrame(SpriteFrame* frame);
    bool setSpriteFrame(const std::string& frameName);
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    Texture* getTexture() const { return frame_ ? frame_->texture() : nullptr; }
    void setBlendMode(BlendMode b) { blend_ = b; }
    BlendMode getBlendMode() const { return blend_; }
    void setFlippedX(bool f);
    bool isFlippedX() const { return flippedX_; }

    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

protected:
    Sprite();

private:
    Ref<SpriteFrame> frame_;
    BlendMode blend_ = BlendMode::Normal;
    bool flippedX_ = false;
};

}  // namespace gf
