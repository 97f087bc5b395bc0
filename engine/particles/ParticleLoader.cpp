// Reading particle files.
#include "engine/assets/FileSystem.h"
#include "engine/particles/ParticleSystem.h"

namespace gf {

bool parseParticleConfig(const std::string&, const std::string& fileName, ParticleConfig&, std::string& error) {
    error = fileName + ": particle files cannot be read yet";
    return false;
}

bool loadParticleConfig(const std::string& file, ParticleConfig& out, std::string& error) {
    auto bytes = FileSystem::readFile(file);
    if (!bytes) {
        error = file + ": file not found";
        return false;
    }
    return parseParticleConfig(*bytes, file, out, error);
}

}  // namespace gf
