// Reading armature files.
#include "engine/anim/Armature.h"
#include "engine/core/Log.h"

namespace gf {

bool ArmatureDataManager::addArmatureFileInfo(const std::string& file) {
    logPrint(LogPriority::Error, "anim", "%s: armature files cannot be read yet", file.c_str());
    return false;
}

}  // namespace gf
