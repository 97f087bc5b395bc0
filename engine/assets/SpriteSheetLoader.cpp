// Loading sprite sheets into the frame cache.
#include "engine/assets/SpriteFrame.h"
#include "engine/core/Log.h"

namespace gf {

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    logPrint(LogPriority::Error, "assets", "%s: sprite sheets cannot be read yet", plist.c_str());
    return false;
}

}  // namespace gf
