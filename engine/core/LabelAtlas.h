// A line of characters drawn from a character atlas image (the game's digit labels).
#pragma once

#include <string>

#include "engine/assets/Texture.h"
#include "engine/core/Node.h"

namespace gf {

class Renderer;

// Draws `text` from a character atlas: characters of itemWidth × itemHeight pixels in rows,
// the first being `startChar`; characters outside the atlas are skipped.
void drawAtlasText(Renderer& renderer, const Texture& atlas, const std::string& text, int itemWidth, int itemHeight,
                   char startChar, const Affine& world, Color4B tint);

class LabelAtlas : public Node {
public:
    // `charMapFile` holds characters of itemWidth × itemHeight pixels in rows, starting with
    // `startChar`. Null when the atlas image cannot be loaded.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                              char startChar);
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    int itemWidth() const { return itemWidth_; }
    int itemHeight() const { return itemHeight_; }
    char startChar() const { return startChar_; }
    Texture* texture() const { return texture_.get(); }

    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

protected:
    LabelAtlas() = default;

private:
    Ref<Texture> texture_;
    std::string text_;
    int itemWidth_ = 0, itemHeight_ = 0;
    char startChar_ = '0';
};

}  // namespace gf
