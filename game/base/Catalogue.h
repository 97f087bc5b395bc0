// A message catalogue in the gettext .po format: the words of one language, each under the
// English text it stands for, with plural forms chosen by the file's own Plural-Forms rule.
// Read by our own small reader: msgctxt, msgid, msgid_plural, msgstr and msgstr[N], strings
// continued over several lines, the escapes \n \t \" \\, comments; an entry marked fuzzy or
// left empty is not used (the English text stands).
#pragma once

#include <map>
#include <string>
#include <vector>

class Catalogue {
public:
    // Reads a catalogue from the text of a .po file. False (with `error` naming the line) for a
    // file that is not one; the catalogue is then empty.
    bool parse(const std::string& text, std::string& error);

    // The words for `english` (in `context`, "" for none), or `english` itself when there are none.
    std::string text(const std::string& english, const std::string& context = "") const;
    // The words for a count: the plural form the rule picks for `n`, or English's own choice.
    std::string plural(const std::string& english, const std::string& englishPlural, long n,
                       const std::string& context = "") const;

    // The plural form the catalogue's rule gives `n` (0 when it has none).
    int pluralForm(long n) const;
    bool empty() const { return entries_.empty(); }

private:
    std::map<std::string, std::vector<std::string>> entries_;  // context \x04 msgid → forms
    std::string pluralRule_ = "n != 1";
    int pluralCount_ = 2;
};

// The languages the game speaks, as the catalogues name them, English first.
inline const std::vector<std::string>& gameLanguages() {
    static const std::vector<std::string> languages = {"en", "de", "fr", "es", "ru"};
    return languages;
}

// The game's language from a locale or a browser's language tag ("de_DE.UTF-8", "fr-CA", "ru",
// "C"): the first of gameLanguages() it names, else "en".
std::string languageOf(const std::string& locale);

// "{name}" in `pattern` replaced by each value in turn.
std::string fillIn(std::string pattern, const std::vector<std::pair<std::string, std::string>>& values);
