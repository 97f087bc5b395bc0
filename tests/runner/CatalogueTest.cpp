// The message catalogues: the .po reader (strings over several lines, escapes, contexts, fuzzy and
// empty entries, damaged files), the plural rules of the game's languages, the language a locale
// names, and the shipped catalogues themselves: every one reads, and each says the cell words in
// its language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/assets/FileSystem.h"
#include "game/base/Catalogue.h"
#include "game/base/Words.h"
#include "runner/AccessibleScreen.h"

namespace {

// The entry with the empty msgid is the header, and its Plural-Forms rule picks among three msgstr
// forms. For 21 the first test holds (21%10 is 1, 21%100 is not 11), giving form 0. 22 ends in 2
// and lies outside 10 to 19, giving form 1. 11 and 12 fail both tests and take form 2. The closing
// blank line lets a test append entries directly.
const char* kRussianHeader =
    "msgid \"\"\nmsgstr \"\"\n\"Language: ru\\n\"\n"
    "\"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\\n\"\n\n";

TEST(Catalogue, ReadsEntriesOverSeveralLinesWithEscapesContextsAndPlurals) {
    const std::string po = std::string(kRussianHeader) +
                           "# a comment\n"
                           "msgid \"Close\"\nmsgstr \"Закрыть\"\n\n"
                           "msgid \"Two \"\n\"lines\"\nmsgstr \"Две \"\n\"строки \\\"в кавычках\\\"\\n\"\n\n"
                           "msgctxt \"button\"\nmsgid \"Close\"\nmsgstr \"Закрыть окно\"\n\n"
                           "#, fuzzy\nmsgid \"Undo\"\nmsgstr \"Назад?\"\n\n"
                           "msgid \"Redo\"\nmsgstr \"\"\n\n"
                           "msgid \"{n} tile\"\nmsgid_plural \"{n} tiles\"\nmsgstr[0] \"{n} фишка\"\nmsgstr[1] \"{n} фишки\"\nmsgstr[2] \"{n} фишек\"\n";
    Catalogue c;
    std::string error;
    ASSERT_TRUE(c.parse(po, error)) << error;
    EXPECT_EQ(c.text("Close"), "Закрыть");
    // The context is part of the key: the same msgid with and without "button" holds two separate
    // translations.
    EXPECT_EQ(c.text("Close", "button"), "Закрыть окно");
    EXPECT_EQ(c.text("Two lines"), "Две строки \"в кавычках\"\n");
    EXPECT_EQ(c.text("Undo"), "Undo") << "a fuzzy entry is not used";
    EXPECT_EQ(c.text("Redo"), "Redo") << "an empty one neither";
    EXPECT_EQ(c.text("Never seen"), "Never seen");
    struct Count {
        long n;
        const char* words;
    };
    // 111 and 101 show that the last two digits decide: 111%100 is 11, so form 2, while 101%100 is
    // 1, so form 0. The words come back with {n} still in them, since plural only picks the form.
    const Count counts[] = {{1, "{n} фишка"},  {2, "{n} фишки"},  {4, "{n} фишки"},  {5, "{n} фишек"},
                            {11, "{n} фишек"}, {12, "{n} фишек"}, {21, "{n} фишка"}, {22, "{n} фишки"},
                            {25, "{n} фишек"}, {111, "{n} фишек"}, {101, "{n} фишка"}, {0, "{n} фишек"}};
    for (const Count& c2 : counts) EXPECT_EQ(c.plural("{n} tile", "{n} tiles", c2.n), c2.words) << c2.n;
    EXPECT_EQ(c.plural("{n} coin", "{n} coins", 1), "{n} coin") << "English chooses where the catalogue has none";
    EXPECT_EQ(c.plural("{n} coin", "{n} coins", 3), "{n} coins");
}

TEST(Catalogue, PluralRulesOfTheGamesLanguages) {
    struct Rule {
        const char* rule;
        long n;
        int form;
    };
    // The first two rules differ only at 0, which is plural under n != 1 and singular under n > 1.
    // The unbracketed chain must group from the right: for 2, n==1 fails and n==2 gives 1. In the
    // last rule 9%3 is 0, so the negation is true and the form is 2.
    const Rule rules[] = {
        {"nplurals=2; plural=(n != 1);", 0, 1}, {"nplurals=2; plural=(n != 1);", 1, 0}, {"nplurals=2; plural=(n != 1);", 2, 1},
        {"nplurals=2; plural=(n > 1);", 0, 0},  {"nplurals=2; plural=(n > 1);", 1, 0},  {"nplurals=2; plural=(n > 1);", 2, 1},
        {"nplurals=1; plural=0;", 7, 0},        {"nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;", 2, 1},
        {"nplurals=3; plural=!(n%3) ? 2 : (n%3 <= 1 ? 0 : 1);", 9, 2},
    };
    for (const Rule& r : rules) {
        Catalogue c;
        std::string error;
        // The doubled backslash leaves an escape inside the quoted .po string, which ends the
        // header field once read; the plain newline after it ends the line of the file.
        ASSERT_TRUE(c.parse(std::string("msgid \"\"\nmsgstr \"Plural-Forms: ") + r.rule + "\\n\"\n", error)) << r.rule << ": " << error;
        EXPECT_EQ(c.pluralForm(r.n), r.form) << r.rule << " with n = " << r.n;
    }
}

TEST(Catalogue, ADamagedFileIsRefusedWithItsLine) {
    struct Bad {
        const char* po;
        const char* error;
    };
    const Bad bad[] = {
        {"msgid \"a\"\nmsgstr \"b\n", "line 2: 'msgstr' needs a quoted string"},
        {"\"loose\"\n", "line 1: a string continues nothing, or is not closed"},
        {"msgid \"a\"\nmsgstring \"b\"\n", "line 2: unknown keyword 'msgstring'"},
        {"msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[1] \"b\"\n", "line 3: 'msgstr[1]' is out of order"},
        {"msgid \"a\"\nmsgstr \"\\q\"\n", "line 2: 'msgstr' needs a quoted string"},
        {"msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=(n !! 1);\\n\"\n", "line 0: the Plural-Forms rule '(n !! 1)' cannot be read"},
    };
    for (const Bad& b : bad) {
        Catalogue c;
        std::string error;
        EXPECT_FALSE(c.parse(b.po, error)) << b.po;
        EXPECT_EQ(error, b.error) << b.po;
        // A refused file leaves no entries behind.
        EXPECT_TRUE(c.empty());
    }
}

TEST(Catalogue, TheLanguageALocaleNames) {
    // Territory, encoding and modifier are ignored, and so is case. What remains must be exactly
    // one of the game's codes: "deu" is not taken for "de", and anything unknown falls back to
    // English.
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de"}, {"fr-CA", "fr"}, {"es", "es"}, {"ru_RU", "ru"}, {"RU", "ru"},  {"en_GB.UTF-8", "en"},
        {"C", "en"},           {"POSIX", "en"}, {"", "en"},   {"pt_BR", "en"}, {"deu", "en"}, {"fr@euro", "fr"},
    };
    for (const auto& [locale, language] : cases) EXPECT_EQ(languageOf(locale), language) << locale;
    // Each occurrence of a name is filled, but the filled-in text is not searched again: the value
    // "{a}" given for b stays as it is.
    EXPECT_EQ(fillIn("{a} and {b}, {a}", {{"a", "x"}, {"b", "{a}"}}), "x and {a}, x");
}

// The shipped catalogues: each reads whole, translates every text of the English catalogue's keys
// that the cell words use, and keeps every {name} of the English text.
TEST(Catalogue, EveryShippedCatalogueReadsAndSaysTheCellWordsInItsLanguage) {
    // The catalogues as the sources hold them (the build copies them into res/common).
    gf::FileSystem::setResourceRoot(GF_SOURCE_DIR);
    gf::FileSystem::setSearchPaths({"content/po"});
    struct Said {
        const char* language;
        const char* cell;
        const char* stone;
    };
    // Both columns come from fixed calls: tile kind 4 in a group of 7, and kind 5, the stone, for
    // which no group is said.
    const Said said[] = {
        {"en", "row 3, column 5, red heart, group of 7", "row 1, column 2, stone"},
        {"de", "Zeile 3, Spalte 5, rotes Herz, 7er-Gruppe", "Zeile 1, Spalte 2, Stein"},
        {"fr", "ligne 3, colonne 5, cœur rouge, groupe de 7", "ligne 1, colonne 2, pierre"},
        {"es", "fila 3, columna 5, corazón rojo, grupo de 7", "fila 1, columna 2, piedra"},
        {"ru", "строка 3, столбец 5, красное сердце, в группе 7 фишек", "строка 1, столбец 2, камень"},
    };
    for (const Said& s : said) {
        words::useLanguage(s.language);
        EXPECT_EQ(words::language(), s.language);
        EXPECT_EQ(gf::desktop::cellWords(3, 5, 4, 7), s.cell);
        EXPECT_EQ(gf::desktop::cellWords(1, 2, 5, 0), s.stone);
    }
    words::useLanguage("ru");
    // Groups of 2 and 21 need forms 1 and 0 of the Russian rule; the 7 in the table above took
    // form 2.
    EXPECT_EQ(gf::desktop::cellWords(2, 2, 0, 2), "строка 2, столбец 2, жёлтый круг, в группе 2 фишки");
    EXPECT_EQ(gf::desktop::cellWords(2, 2, 0, 21), "строка 2, столбец 2, жёлтый круг, в группе 21 фишка");
    // Every {name} of a text stays in each language's words for it.
    for (const std::string& language : gameLanguages()) {
        // English would fail the check below that a translation differs from its msgid.
        if (language == "en") continue;
        std::ifstream in(std::string(GF_SOURCE_DIR) + "/content/po/" + language + ".po");
        std::stringstream text;
        text << in.rdbuf();
        Catalogue c;
        std::string error;
        ASSERT_TRUE(c.parse(text.str(), error)) << language << ": " << error;
        std::istringstream lines(text.str());
        std::string line;
        while (std::getline(lines, line)) {
            // Matching the space and quote after msgid keeps msgid_plural lines out. The empty
            // msgid is skipped both as the header and as the opening line of a string spread over
            // several lines.
            if (line.rfind("msgid \"", 0) != 0 || line == "msgid \"\"") continue;
            // Seven characters precede the text and one quote follows it: a 13-character line
            // holding "Close" yields the 5 characters from position 7.
            const std::string english = line.substr(7, line.size() - 8);
            // An entry left empty or marked fuzzy comes back as its msgid, so the comparison below
            // catches it.
            const std::string translated = c.text(english);
            // Words some languages share with English.
            static const std::set<std::string> shared = {"Pause", "Bonus", "Menu", "Question", "Score", "Level", "No",
                                                         "{label}: {value}", "glimmerFold: {screen}"};
            if (!shared.count(english)) {
                EXPECT_NE(translated, english) << language << " leaves '" << english << "' in English";
            }
            // In "{label}: {value}" the braces at 0 and 6 give the 7-character mark {label}, then
            // those at 9 and 15 give {value}. A translation may place the marks in another order.
            for (std::size_t at = english.find('{'); at != std::string::npos; at = english.find('{', at + 1)) {
                const std::string mark = english.substr(at, english.find('}', at) - at + 1);
                EXPECT_NE(translated.find(mark), std::string::npos) << language << ": '" << translated << "' lost " << mark;
            }
        }
    }
    // The chosen language outlives this test, and other tests expect English words.
    words::useLanguage("en");
}

}  // namespace
