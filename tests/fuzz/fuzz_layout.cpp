// Fuzzes the layout reader, and plays every animation of a layout that reads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/actions/ActionManager.h"
#include "engine/core/Layer.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"
#include "engine/ui/LayoutReader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gf;
    fuzz::quietLog();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    ui::Widget* root = ui::LayoutReader::widgetFromJson(bytes, "fuzz.ExportJson", error);
    if (root) {
        Scene* scene = Scene::create();
        scene->onEnter();
        scene->addChild(root);
        for (const auto& name : ui::LayoutReader::animationNames("fuzz.ExportJson")) {
            ui::AnimationHandle h = ui::LayoutReader::playAnimation("fuzz.ExportJson", name, root);
            for (int i = 0; i < 4; ++i) ActionManager::instance().update(0.25f);
            h.stop();
        }
        NullRenderer r;
        scene->visit(r, Affine{}, 255);
        scene->onExit();
        scene->removeAllChildren();
    } else if (error.rfind("fuzz.ExportJson: ", 0) != 0) {
        __builtin_trap();  // every failure names the file
    }
    ui::LayoutReader::clearCache();
    AutoreleasePool::drain();
    return 0;
}
