// Fuzzes the armature reader, and plays and draws every movement of a file that reads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/anim/Armature.h"
#include "engine/core/Object.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gf;
    fuzz::quietLog();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::vector<ArmatureData> armatures;
    if (!ArmatureDataManager::parseArmatureFile(bytes, "fuzz.ExportJson", armatures, error)) {
        if (error.rfind("fuzz.ExportJson: ", 0) != 0) __builtin_trap();
        return 0;
    }
    auto& manager = ArmatureDataManager::instance();
    NullRenderer r;
    for (const auto& a : armatures) {
        manager.addArmatureData(a);
        Armature* node = Armature::create(a.name);
        if (!node) __builtin_trap();
        int events = 0;
        node->getAnimation()->setMovementEventCallFunc([&](Armature*, MovementEventType, const std::string&) { ++events; });
        for (const auto& [name, m] : a.movements) {
            node->getAnimation()->play(name);
            for (float dt : {0.0f, 0.3f, 1.7f, 0.01f}) {
                node->getAnimation()->update(dt);
                node->draw(r, Affine{}, 255);
            }
        }
    }
    manager.clear();
    AutoreleasePool::drain();
    return 0;
}
