// Fuzzes the particle-file reader, and runs a system from every file that reads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/particles/ParticleSystem.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gf;
    fuzz::quietLog();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    ParticleConfig config;
    if (!parseParticleConfig(bytes, "fuzz.plist", config, error)) {
        if (error.rfind("fuzz.plist: ", 0) != 0) __builtin_trap();
        return 0;
    }
    config.textureFile.clear();  // no picture lookups: the simulation is what is run here
    ParticleSystem* p = ParticleSystem::createWithConfig(config);
    NullRenderer r;
    for (int i = 0; i < 10; ++i) {
        p->update(1.0f / 60);
        p->draw(r, Affine{}, 255);
    }
    AutoreleasePool::drain();
    return 0;
}
