// Fuzzes the sprite-sheet reader and, beneath it, the property-list reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/assets/PropertyList.h"
#include "engine/assets/SpriteFrame.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gf;
    fuzz::quietLog();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    SpriteSheet sheet;
    if (parseSpriteSheet(bytes, "fuzz.plist", sheet, error)) {
        for (const auto& [name, r] : sheet.frames)
            if (r.minX() < 0 || r.minY() < 0 || r.maxX() > sheet.size.width || r.maxY() > sheet.size.height)
                __builtin_trap();  // a frame outside its sheet must have been refused
    } else if (error.rfind("fuzz.plist: ", 0) != 0) {
        __builtin_trap();
    }
    PlistValue v;
    (void)parsePropertyList(bytes, "fuzz.plist", v, error);
    return 0;
}
