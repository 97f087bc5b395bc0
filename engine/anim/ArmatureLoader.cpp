// Reading armature files (content/README.md, "Armature files").
#include <algorithm>
#include <set>

#include "engine/anim/Armature.h"
#include "engine/assets/FileSystem.h"
#include "engine/assets/JsonCheck.h"
#include "engine/core/Log.h"

namespace gf {

namespace {

using json = nlohmann::json;

constexpr int kFormat = 1;
constexpr std::size_t kMaxArmatures = 64, kMaxBones = 256, kMaxMovements = 256, kMaxKeys = 2000;
constexpr std::size_t kMaxTotalKeys = 100000;
constexpr int kMaxFrames = 60 * 600;
constexpr double kMaxCoord = 100000;

bool readBone(JsonCheck& check, const json& j, const std::string& path, const std::vector<BoneData>& earlier,
              BoneData& b) {
    if (!check.object(j, path, {"name", "parent", "display", "z", "position", "blend"})) return false;
    std::string blend = "normal";
    if (!check.string(j, "name", path, 128, b.name, true) || !check.string(j, "parent", path, 128, b.parent) ||
        !check.string(j, "display", path, 256, b.display) || !check.integer(j, "z", path, -100000, 100000, b.z) ||
        !check.vec2(j, "position", path, -kMaxCoord, kMaxCoord, b.position) ||
        !check.string(j, "blend", path, 16, blend))
        return false;
    if (b.name.empty()) return check.fail(path, "a bone with an empty name");
    for (const auto& e : earlier)
        if (e.name == b.name) return check.fail(path, "a second bone named \"" + b.name + "\"");
    if (!b.parent.empty() &&
        std::none_of(earlier.begin(), earlier.end(), [&](const BoneData& e) { return e.name == b.parent; }))
        return check.fail(path, "parent \"" + b.parent + "\" is not a bone declared before \"" + b.name + "\"");
    if (blend == "normal") b.blend = BlendMode::Normal;
    else if (blend == "additive") b.blend = BlendMode::Additive;
    else return check.fail(path, "\"blend\" must be \"normal\" or \"additive\"");
    return true;
}

bool readKeys(JsonCheck& check, const json& j, const std::string& path, int frames, std::size_t& total,
              std::vector<BoneKey>& out) {
    if (!j.is_array() || j.empty()) return check.fail(path, "the keys of a bone must be a non-empty array");
    if (j.size() > kMaxKeys) return check.fail(path, "more than 2000 keys");
    total += j.size();
    if (total > kMaxTotalKeys) return check.fail(path, "more than 100000 keys in the file");
    BoneKey previous;
    int lastFrame = -1;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const json& kj = j[i];
        std::string kpath = path + "[" + std::to_string(i) + "]";
        if (!check.object(kj, kpath, {"frame", "position", "scale", "rotation", "opacity", "display", "ease"}))
            return false;
        // A key sets what it names; the rest carries over from the key before.
        BoneKey k = previous;
        k.display.clear();
        int opacity = k.opacity;
        if (!check.integer(kj, "frame", kpath, 0, kMaxFrames, k.frame, true) ||
            !check.vec2(kj, "position", kpath, -kMaxCoord, kMaxCoord, k.position) ||
            !check.scale(kj, "scale", kpath, -1000, 1000, k.scaleX, k.scaleY) ||
            !check.number(kj, "rotation", kpath, -36000, 36000, k.rotation) ||
            !check.integer(kj, "opacity", kpath, 0, 255, opacity) ||
            !check.string(kj, "display", kpath, 256, k.display) || !check.easing(kj, kpath, k.easing))
            return false;
        if (k.frame <= lastFrame) return check.fail(kpath, "key frames must rise");
        if (k.frame > frames) return check.fail(kpath, "a key after the movement's last frame");
        k.opacity = static_cast<std::uint8_t>(opacity);
        lastFrame = k.frame;
        previous = k;
        out.push_back(std::move(k));
    }
    return true;
}

bool readMovement(JsonCheck& check, const json& j, const std::string& path, const std::vector<BoneData>& bones,
                  std::size_t& total, MovementData& m) {
    if (!check.object(j, path, {"name", "frames", "loop", "blend", "bones"})) return false;
    if (!check.string(j, "name", path, 128, m.name, true) ||
        !check.integer(j, "frames", path, 1, kMaxFrames, m.frames, true) || !check.boolean(j, "loop", path, m.loop) ||
        !check.integer(j, "blend", path, 0, 600, m.blendFrames))
        return false;
    if (m.name.empty()) return check.fail(path, "a movement with an empty name");
    std::string where = path + " \"" + m.name + "\"";
    auto it = j.find("bones");
    if (it == j.end()) return check.fail(where, "missing \"bones\"");
    if (!it->is_object()) return check.fail(where, "\"bones\" must be an object of bone name to keys");
    for (const auto& item : it->items()) {
        const std::string& bone = item.key();
        if (std::none_of(bones.begin(), bones.end(), [&](const BoneData& b) { return b.name == bone; }))
            return check.fail(where, "keys for \"" + bone + "\", which is not a bone of the armature");
        std::vector<BoneKey> keys;
        if (!readKeys(check, item.value(), where + "/bones/" + bone, m.frames, total, keys)) return false;
        m.bones[bone] = std::move(keys);
    }
    return true;
}

bool readArmature(JsonCheck& check, const json& j, const std::string& path, std::size_t& total, ArmatureData& a) {
    if (!check.object(j, path, {"name", "bones", "movements"})) return false;
    if (!check.string(j, "name", path, 128, a.name, true)) return false;
    if (a.name.empty()) return check.fail(path, "an armature with an empty name");
    std::string where = path + " \"" + a.name + "\"";
    auto bones = j.find("bones");
    if (bones == j.end()) return check.fail(where, "missing \"bones\"");
    if (!bones->is_array() || bones->empty()) return check.fail(where, "\"bones\" must be a non-empty array");
    if (bones->size() > kMaxBones) return check.fail(where, "more than 256 bones");
    for (std::size_t i = 0; i < bones->size(); ++i) {
        BoneData b;
        if (!readBone(check, (*bones)[i], where + "/bones[" + std::to_string(i) + "]", a.bones, b)) return false;
        a.bones.push_back(std::move(b));
    }
    auto moves = j.find("movements");
    if (moves == j.end()) return check.fail(where, "missing \"movements\"");
    if (!moves->is_array() || moves->empty()) return check.fail(where, "\"movements\" must be a non-empty array");
    if (moves->size() > kMaxMovements) return check.fail(where, "more than 256 movements");
    for (std::size_t i = 0; i < moves->size(); ++i) {
        MovementData m;
        std::string mpath = where + "/movements[" + std::to_string(i) + "]";
        if (!readMovement(check, (*moves)[i], mpath, a.bones, total, m)) return false;
        if (a.movements.count(m.name)) return check.fail(mpath, "a second movement named \"" + m.name + "\"");
        std::string name = m.name;
        a.movements.emplace(name, std::move(m));
    }
    return true;
}

}  // namespace

bool ArmatureDataManager::parseArmatureFile(const std::string& bytes, const std::string& fileName,
                                            std::vector<ArmatureData>& out, std::string& error) {
    json doc;
    std::string what;
    if (!JsonCheck::parse(bytes, doc, what)) {
        error = fileName + ": " + what;
        return false;
    }
    JsonCheck check;
    auto failed = [&] {
        error = fileName + ": " + check.error;
        return false;
    };
    if (!check.format(doc, kFormat) || !check.object(doc, "", {"format", "armatures"})) return failed();
    auto list = doc.find("armatures");
    if (list == doc.end()) return check.fail("", "missing \"armatures\""), failed();
    if (!list->is_array() || list->empty()) return check.fail("", "\"armatures\" must be a non-empty array"), failed();
    if (list->size() > kMaxArmatures) return check.fail("", "more than 64 armatures"), failed();
    std::vector<ArmatureData> result;
    std::size_t total = 0;
    for (std::size_t i = 0; i < list->size(); ++i) {
        ArmatureData a;
        std::string path = "armatures[" + std::to_string(i) + "]";
        if (!readArmature(check, (*list)[i], path, total, a)) return failed();
        for (const auto& other : result)
            if (other.name == a.name) return check.fail(path, "a second armature named \"" + a.name + "\""), failed();
        result.push_back(std::move(a));
    }
    out = std::move(result);
    return true;
}

bool ArmatureDataManager::addArmatureFileInfo(const std::string& file, std::string& error) {
    if (std::find(files_.begin(), files_.end(), file) != files_.end()) return true;
    auto bytes = FileSystem::readFile(file);
    if (!bytes) {
        error = file + ": file not found";
        return false;
    }
    std::vector<ArmatureData> armatures;
    if (!parseArmatureFile(*bytes, file, armatures, error)) return false;
    for (const auto& a : armatures) addArmatureData(a);
    files_.push_back(file);
    return true;
}

bool ArmatureDataManager::addArmatureFileInfo(const std::string& file) {
    std::string error;
    if (addArmatureFileInfo(file, error)) return true;
    logPrint(LogPriority::Error, "anim", "%s", error.c_str());
    return false;
}

}  // namespace gf
