// The words the player reads, in the game's language: each English text looked up in the
// language's catalogue (res/common/<language>.po), the English itself where it has none.
#pragma once

#include <string>

#include "game/base/Catalogue.h"

namespace words {

// Loads the catalogue of a language of gameLanguages() ("en" needs none); an unknown language,
// or a catalogue that is missing or cannot be read (a warning says why), leaves English.
void useLanguage(const std::string& language);
// The language in use ("en" until another is loaded).
const std::string& language();
const Catalogue& catalogue();

inline std::string tr(const std::string& english, const std::string& context = "") {
    return catalogue().text(english, context);
}
inline std::string trPlural(const std::string& one, const std::string& many, long n) {
    return catalogue().plural(one, many, n);
}

}  // namespace words
