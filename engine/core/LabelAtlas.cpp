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

void drawAtlasText(Renderer& renderer, const Texture& atlas, const std::string& text, int itemWidth, int itemHeight,
                   char startChar, const Affine& world, Color4B tint) {
    if (itemWidth <= 0 || itemHeight <= 0 || tint.a == 0) return;
    int perRow = atlas.width() / itemWidth;
    int rows = atlas.height() / itemHeight;
    if (perRow <= 0 || rows <= 0) return;
    const Size cell{static_cast<float>(itemWidth), static_cast<float>(itemHeight)};
    for (std::size_t i = 0; i < text.size(); ++i) {
        int index = static_cast<unsigned char>(text[i]) - static_cast<unsigned char>(startChar);
        if (index < 0 || index >= perRow * rows) continue;
        Rect src(static_cast<float>((index % perRow) * itemWidth), static_cast<float>((index / perRow) * itemHeight),
                 cell.width, cell.height);
        Affine at = world * Affine{1, 0, 0, 1, static_cast<float>(i) * cell.width, 0};
        renderer.drawTexture(atlas, src, at, cell, tint, BlendMode::Normal);
    }
}

void LabelAtlas::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    if (!texture_) return;
    Color3B c = getColor();
    drawAtlasText(renderer, *texture_, text_, itemWidth_, itemHeight_, startChar_, world, {c.r, c.g, c.b, opacity});
}

}  // namespace gf
