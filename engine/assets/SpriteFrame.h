// Named rectangles of textures (the frames of the sprite sheets) and their cache.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/assets/Texture.h"

namespace gf {

class SpriteFrame : public Object {
public:
    SpriteFrame(Texture* texture, Rect rect) : texture_(texture), rect_(rect) {}
    Texture* texture() const { return texture_.get(); }
    // The frame's rectangle in the texture, in pixels from the top-left.
    const Rect& rect() const { return rect_; }
    Size size() const { return rect_.size; }

private:
    Ref<Texture> texture_;
    Rect rect_;
};

class SpriteFrameCache {
public:
    static SpriteFrameCache& instance();
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    // Loads the frames of a sprite-sheet property list (and its image). False, with one logged
    // error naming the file and what is wrong, when it cannot.
    bool addSpriteFramesWithFile(const std::string& plist);
    void clear();
    std::size_t size() const { return frames_.size(); }

private:
    std::unordered_map<std::string, Ref<SpriteFrame>> frames_;
};

}  // namespace gf
