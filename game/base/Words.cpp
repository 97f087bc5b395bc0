// The game's language and its catalogue.
#include "game/base/Words.h"

#include <fstream>
#include <sstream>

#include "engine/assets/FileSystem.h"
#include "engine/core/Log.h"

namespace words {
namespace {
std::string& current() {
    static std::string language = "en";
    return language;
}
Catalogue& loaded() {
    static Catalogue catalogue;
    return catalogue;
}
}  // namespace

void useLanguage(const std::string& wanted) {
    const std::string language = languageOf(wanted);
    current() = "en";
    loaded() = Catalogue();
    if (language == "en") return;
    const std::string path = gf::FileSystem::fullPath(language + ".po");
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        gf::logPrint(gf::LogPriority::Warn, "words", "no catalogue for \"%s\": the game speaks English", language.c_str());
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    Catalogue catalogue;
    if (!catalogue.parse(text.str(), error)) {
        gf::logPrint(gf::LogPriority::Warn, "words", "%s: %s; the game speaks English", path.c_str(), error.c_str());
        return;
    }
    loaded() = std::move(catalogue);
    current() = language;
}

const std::string& language() { return current(); }
const Catalogue& catalogue() { return loaded(); }

}  // namespace words
