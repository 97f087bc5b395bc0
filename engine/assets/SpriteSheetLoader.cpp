// Loading sprite sheets into the frame cache.
#include <cmath>

#include "engine/assets/FileSystem.h"
#include "engine/assets/PropertyList.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/core/Log.h"

namespace gf {

namespace {
constexpr std::size_t kMaxFrames = 20000;
constexpr double kMaxSide = 16384;

bool failWith(std::string& error, const std::string& file, const std::string& what) {
    error = file + ": " + what;
    return false;
}
}  // namespace

bool parseSpriteSheet(const std::string& bytes, const std::string& fileName, SpriteSheet& out, std::string& error) {
    PlistValue root;
    if (!parsePropertyList(bytes, fileName, root, error)) return false;
    if (!root.isDict()) return failWith(error, fileName, "the property list is not a dict");

    const PlistValue* meta = root.find("metadata");
    if (!meta) return failWith(error, fileName, "no \"metadata\" dict");
    if (!meta->isDict()) return failWith(error, fileName, "\"metadata\" is not a dict");
    const PlistValue* format = meta->find("format");
    if (!format) return failWith(error, fileName, "no metadata \"format\"");
    if (!format->isInteger()) return failWith(error, fileName, "metadata \"format\" is not an integer");
    if (format->integer() != 1)
        return failWith(error, fileName, "unsupported sheet format " + std::to_string(format->integer()) + " (1 is known)");
    const PlistValue* tex = meta->find("textureFileName");
    if (!tex) return failWith(error, fileName, "no metadata \"textureFileName\"");
    if (!tex->isString() || tex->string().empty() || tex->string().size() > 256)
        return failWith(error, fileName, "metadata \"textureFileName\" is not a file name");
    const PlistValue* size = meta->find("size");
    if (!size) return failWith(error, fileName, "no metadata \"size\"");
    double sw = 0, sh = 0;
    if (!size->isString() || !parseBracedPair(size->string(), sw, sh) || sw < 1 || sh < 1 || sw > kMaxSide ||
        sh > kMaxSide)
        return failWith(error, fileName, "metadata \"size\" is not \"{W,H}\" with sides from 1 to 16384");

    const PlistValue* frames = root.find("frames");
    if (!frames) return failWith(error, fileName, "no \"frames\" dict");
    if (!frames->isDict()) return failWith(error, fileName, "\"frames\" is not a dict");
    if (frames->entries().size() > kMaxFrames) return failWith(error, fileName, "more than 20000 frames");

    SpriteSheet sheet;
    sheet.textureFile = tex->string();
    sheet.size = {static_cast<float>(sw), static_cast<float>(sh)};
    for (const auto& [name, f] : frames->entries()) {
        const std::string where = "frame \"" + name + "\"";
        if (name.empty()) return failWith(error, fileName, "a frame with an empty name");
        if (!f.isDict()) return failWith(error, fileName, where + " is not a dict");
        const PlistValue* rect = f.find("frame");
        if (!rect) return failWith(error, fileName, where + " has no \"frame\"");
        double x = 0, y = 0, w = 0, h = 0;
        if (!rect->isString() || !parseBracedRect(rect->string(), x, y, w, h))
            return failWith(error, fileName, where + ": \"frame\" is not \"{{x,y},{w,h}}\"");
        if (w <= 0 || h <= 0) return failWith(error, fileName, where + " has an empty rectangle");
        if (x < 0 || y < 0 || x + w > sw || y + h > sh)
            return failWith(error, fileName, where + " lies outside the " + std::to_string(static_cast<int>(sw)) + "x" +
                                                 std::to_string(static_cast<int>(sh)) + " sheet");
        if (const PlistValue* rot = f.find("rotated")) {
            if (!rot->isBoolean()) return failWith(error, fileName, where + ": \"rotated\" is not <true/> or <false/>");
            if (rot->boolean()) return failWith(error, fileName, where + " is rotated; rotated frames are not supported");
        }
        if (const PlistValue* src = f.find("sourceSize")) {
            double ow = 0, oh = 0;
            if (!src->isString() || !parseBracedPair(src->string(), ow, oh) || ow < 0 || oh < 0)
                return failWith(error, fileName, where + ": \"sourceSize\" is not \"{w,h}\"");
        }
        sheet.frames.emplace_back(name, Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                                             static_cast<float>(h)));
    }
    out = std::move(sheet);
    return true;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, std::string& error) {
    auto bytes = FileSystem::readFile(plist);
    if (!bytes) return failWith(error, plist, "file not found");
    SpriteSheet sheet;
    if (!parseSpriteSheet(*bytes, plist, sheet, error)) return false;
    if (!FileSystem::exists(sheet.textureFile))
        return failWith(error, plist, "its image \"" + sheet.textureFile + "\" is missing");
    Texture* texture = TextureCache::instance().addImage(sheet.textureFile);
    if (!texture) return failWith(error, plist, "its image \"" + sheet.textureFile + "\" is not a PNG or JPEG image");
    if (texture->width() != static_cast<int>(sheet.size.width) || texture->height() != static_cast<int>(sheet.size.height))
        return failWith(error, plist,
                        "its image \"" + sheet.textureFile + "\" is " + std::to_string(texture->width()) + "x" +
                            std::to_string(texture->height()) + " but the sheet says " +
                            std::to_string(static_cast<int>(sheet.size.width)) + "x" +
                            std::to_string(static_cast<int>(sheet.size.height)));
    for (const auto& [name, rect] : sheet.frames) {
        auto* f = new SpriteFrame(texture, rect);
        addSpriteFrame(f, name);
        f->release();
    }
    return true;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    std::string error;
    if (addSpriteFramesWithFile(plist, error)) return true;
    logPrint(LogPriority::Error, "assets", "%s", error.c_str());
    return false;
}

}  // namespace gf
