// Texture cache and image header reading.
#include "engine/assets/Texture.h"

#include "engine/assets/FileSystem.h"
#include "engine/core/Log.h"

namespace gf {

namespace {
unsigned be16(const std::string& b, std::size_t i) {
    return (static_cast<unsigned char>(b[i]) << 8) | static_cast<unsigned char>(b[i + 1]);
}
unsigned be32(const std::string& b, std::size_t i) { return (be16(b, i) << 16) | be16(b, i + 2); }
}  // namespace

bool readImageSize(const std::string& b, int& width, int& height) {
    static const char kPng[] = "\x89PNG\r\n\x1a\n";
    if (b.size() >= 24 && b.compare(0, 8, kPng, 8) == 0 && b.compare(12, 4, "IHDR") == 0) {
        unsigned w = be32(b, 16), h = be32(b, 20);
        if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }
    if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8) {
        std::size_t i = 2;
        while (i + 9 < b.size()) {
            if (static_cast<unsigned char>(b[i]) != 0xFF) return false;
            unsigned marker = static_cast<unsigned char>(b[i + 1]);
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                i += 2;
                continue;
            }
            unsigned len = be16(b, i + 2);
            bool sof = (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (sof) {
                unsigned h = be16(b, i + 5), w = be16(b, i + 7);
                if (w == 0 || h == 0) return false;
                width = static_cast<int>(w);
                height = static_cast<int>(h);
                return true;
            }
            if (len < 2) return false;
            i += 2 + len;
        }
    }
    return false;
}

TextureCache& TextureCache::instance() {
    static TextureCache c;
    return c;
}

Texture* TextureCache::find(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.get();
}

Texture* TextureCache::addImage(const std::string& name) {
    if (Texture* t = find(name)) return t;
    std::string path = FileSystem::fullPath(name);
    if (path.empty()) {
        logContentError("assets", name, "missing image \"" + name + "\"");
        return nullptr;
    }
    auto bytes = FileSystem::readPath(path);
    int w = 0, h = 0;
    if (!bytes || !readImageSize(*bytes, w, h)) {
        logContentError("assets", name, "\"" + path + "\" is not a PNG or JPEG image");
        return nullptr;
    }
    auto tex = makeRef<Texture>(name, path, w, h);
    Texture* raw = tex.get();
    textures_[name] = std::move(tex);
    if (addedHook_) addedHook_(*raw);
    return raw;
}

void TextureCache::clear() { textures_.clear(); }

}  // namespace gf
