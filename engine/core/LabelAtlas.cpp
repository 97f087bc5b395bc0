// Atlas number labels.
#include "engine/core/LabelAtlas.h"

#include "engine/render/Renderer.h"

namespace gf {

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                               char startChar) {
    Texture* t = TextureCache::instance().addImage(charMapFile);
    if (!t || itemWidth <= 0 || itemHeight <= 0) return nullptr;
    auto* l = new LabelAtlas();
    l->texture_ = Ref<Texture>(t);
    l->itemWidth_ = itemWidth;
    l->itemHeight_ = itemHeight;
    l->startChar_ = startChar;
    l->setAnchorPoint({0.5f, 0.5f});
    l->setString(text);
    l->autorelease();
    return l;
}

void LabelAtlas::setString(const std::string& text) {
    if (text == text_ && getContentSize().width > 0) return;
    text_ = text;
    setContentSize({static_cast<float>(itemWidth_ * static_cast<int>(text_.size())), static_cast<float>(itemHeight_)});
}

void LabelAtlas::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    if (!texture_ || opacity == 0) return;
    int perRow = texture_->width() / itemWidth_;
    if (perRow <= 0) return;
    int rows = texture_->height() / itemHeight_;
    Color3B c = getColor();
    for (std::size_t i = 0; i < text_.size(); ++i) {
        int index = static_cast<unsigned char>(text_[i]) - static_cast<unsigned char>(startChar_);
        if (index < 0 || index >= perRow * rows) continue;
        Rect src(static_cast<float>((index % perRow) * itemWidth_), static_cast<float>((index / perRow) * itemHeight_),
                 static_cast<float>(itemWidth_), static_cast<float>(itemHeight_));
        Affine at = world * Affine{1, 0, 0, 1, static_cast<float>(i) * static_cast<float>(itemWidth_), 0};
        renderer.drawTexture(*texture_, src, at, {static_cast<float>(itemWidth_), static_cast<float>(itemHeight_)},
                             {c.r, c.g, c.b, opacity}, BlendMode::Normal);
    }
}

}  // namespace gf
