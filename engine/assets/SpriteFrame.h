// Named rectangles of textures (the frames of the sprite sheets) and their cache.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/Texture.h"

namespace gf {

class SpriteFrame : public Object {
public:
    SpriteFrame(Texture* texture, Rect rect) : texture_(texture), rect_(rect) {}
    // The whole of `texture` (an image file shown as it is).
    explicit SpriteFrame(Texture* texture)
        : SpriteFrame(texture, Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()))) {}
    Texture* texture() const { return texture_.get(); }
    // The frame's rectangle in the texture, in pixels from the top-left.
    const Rect& rect() const { return rect_; }
    Size size() const { return rect_.size; }

private:
    Ref<Texture> texture_;
    Rect rect_;
};

// The contents of a sprite-sheet property list (see content/README.md).
struct SpriteSheet {
    std::string textureFile;
    Size size;  // of the sheet's image, in pixels
    std::vector<std::pair<std::string, Rect>> frames;  // name, rectangle from the top-left
};

// Reads a sprite-sheet property list. False, with `error` naming the file and what is wrong, for
// a malformed or incomplete sheet or a frame outside the sheet's size.
bool parseSpriteSheet(const std::string& bytes, const std::string& fileName, SpriteSheet& out, std::string& error);

class SpriteFrameCache {
public:
    static SpriteFrameCache& instance();
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    // Loads the frames of a sprite-sheet property list (and its image). False, with one logged
    // error naming the file and what is wrong, when it cannot.
    bool addSpriteFramesWithFile(const std::string& plist);
    // The same, handing the error back instead of logging it. Adds nothing when the sheet is bad.
    bool addSpriteFramesWithFile(const std::string& plist, std::string& error);
    void clear();
    std::size_t size() const { return frames_.size(); }
    // Changes whenever a frame is added or replaced or the cache is cleared: a name may then
    // stand for another frame than before.
    std::uint64_t generation() const { return generation_; }

private:
    std::unordered_map<std::string, Ref<SpriteFrame>> frames_;
    std::uint64_t generation_ = 0;
};

}  // namespace gf
