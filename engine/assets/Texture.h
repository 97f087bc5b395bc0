// Textures known by their file; the size is read from the image header, the pixels are the
// drawing backend's business (it loads them on first use).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Object.h"
#include "engine/core/Types.h"

namespace gf {

class Texture : public Object {
public:
    Texture(std::string name, std::string path, int width, int height)
        : name_(std::move(name)), path_(std::move(path)), width_(width), height_(height) {}
    const std::string& name() const { return name_; }  // the bare name it was asked for by
    const std::string& path() const { return path_; }  // the file it came from
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }

    // Backend data (a GPU texture, decoded pixels); owned here, freed with the texture.
    std::shared_ptr<void> backend;

private:
    std::string name_, path_;
    int width_, height_;
};

// Reads the pixel size of a PNG or JPEG image from its bytes; false when they are neither.
bool readImageSize(const std::string& bytes, int& width, int& height);

class TextureCache {
public:
    static TextureCache& instance();
    // The texture of that resource name, loaded once; null when the file is missing or not an image.
    Texture* addImage(const std::string& name);
    Texture* find(const std::string& name) const;
    void clear();
    std::size_t size() const { return textures_.size(); }
    // Told of every texture as it is added (a drawing backend starts decoding its pixels ahead);
    // null for none.
    using AddedHook = void (*)(const Texture& texture);
    static void setAddedHook(AddedHook hook) { addedHook_ = hook; }

private:
    std::unordered_map<std::string, Ref<Texture>> textures_;
    static inline AddedHook addedHook_ = nullptr;
};

}  // namespace gf
