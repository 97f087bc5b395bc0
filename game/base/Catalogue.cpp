// The .po reader and the plural rule's evaluator.
#include "game/base/Catalogue.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

// The plural rule: a C expression of n (?:, ||, &&, == != < > <= >=, + - * / %, !, brackets).
class PluralRule {
public:
    PluralRule(const std::string& text, long n) : s_(text), n_(n) {}
    // The value, or -1 when the rule is not an expression of that form.
    long evaluate() {
        const long v = conditional();
        skip();
        return ok_ && pos_ == s_.size() ? v : -1;
    }

private:
    void skip() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    bool take(const char* op) {
        skip();
        const std::size_t len = std::char_traits<char>::length(op);
        if (s_.compare(pos_, len, op) != 0) return false;
        // "<" is not the start of "<=", nor "!" of "!=", nor "=" alone an operator.
        if (len == 1 && pos_ + 1 < s_.size() && s_[pos_ + 1] == '=' && (*op == '<' || *op == '>' || *op == '!')) return false;
        pos_ += len;
        return true;
    }
    long conditional() {
        const long c = either();
        if (!take("?")) return c;
        const long a = conditional();
        if (!take(":")) ok_ = false;
        const long b = conditional();
        return c ? a : b;
    }
    long either() {
        long v = both();
        while (take("||")) v = (both() || v) ? 1 : 0;
        return v;
    }
    long both() {
        long v = equality();
        while (take("&&")) v = (equality() && v) ? 1 : 0;
        return v;
    }
    long equality() {
        long v = relation();
        for (;;) {
            if (take("==")) v = v == relation();
            else if (take("!=")) v = v != relation();
            else return v;
        }
    }
    long relation() {
        long v = sum();
        for (;;) {
            if (take("<=")) v = v <= sum();
            else if (take(">=")) v = v >= sum();
            else if (take("<")) v = v < sum();
            else if (take(">")) v = v > sum();
            else return v;
        }
    }
    long sum() {
        long v = product();
        for (;;) {
            if (take("+")) v += product();
            else if (take("-")) v -= product();
            else return v;
        }
    }
    long product() {
        long v = unary();
        for (;;) {
            char op = 0;
            if (take("*")) op = '*';
            else if (take("/")) op = '/';
            else if (take("%")) op = '%';
            else return v;
            const long w = unary();
            if (op == '*') v *= w;
            else if (w == 0) ok_ = false, v = 0;
            else v = op == '/' ? v / w : v % w;
        }
    }
    long unary() {
        if (take("!")) return !unary();
        skip();
        if (pos_ < s_.size() && s_[pos_] == 'n') {
            ++pos_;
            return n_;
        }
        if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            long v = 0;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) v = v * 10 + (s_[pos_++] - '0');
            return v;
        }
        if (take("(")) {
            const long v = conditional();
            if (!take(")")) ok_ = false;
            return v;
        }
        ok_ = false;
        return 0;
    }

    const std::string& s_;
    long n_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// The text of a quoted .po string starting at `line[pos]`; false when it is not one.
bool quoted(const std::string& line, std::size_t pos, std::string& out) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '"') return false;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            for (++pos; pos < line.size(); ++pos)
                if (line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r') return false;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= line.size()) return false;
        switch (line[pos]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            default: return false;
        }
    }
    return false;
}

std::string keyOf(const std::string& context, const std::string& id) { return context.empty() ? id : context + '\x04' + id; }

}  // namespace

bool Catalogue::parse(const std::string& text, std::string& error) {
    entries_.clear();
    pluralRule_ = "n != 1";
    pluralCount_ = 2;
    struct Entry {
        std::string context, id, idPlural;
        std::vector<std::string> forms;
        bool fuzzy = false, any = false;
    } entry;
    std::string* last = nullptr;  // the string a continuation line adds to
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        entries_.clear();
        return false;
    };
    bool nextFuzzy = false;
    auto finish = [&]() {
        if (!entry.any) return;
        if (entry.id.empty()) {
            // The header: its Plural-Forms.
            const std::string header = entry.forms.empty() ? "" : entry.forms[0];
            const std::size_t at = header.find("Plural-Forms:");
            if (at != std::string::npos) {
                const std::string rule = header.substr(at, header.find('\n', at) - at);
                const std::size_t np = rule.find("nplurals="), pl = rule.find("plural=", np == std::string::npos ? 0 : np + 9);
                if (np != std::string::npos) pluralCount_ = std::atoi(rule.c_str() + np + 9);
                if (pl != std::string::npos) {
                    std::string expr = rule.substr(pl + 7);
                    if (const std::size_t semi = expr.rfind(';'); semi != std::string::npos) expr.resize(semi);
                    pluralRule_ = expr;
                }
            }
        } else if (!entry.fuzzy) {
            bool filled = !entry.forms.empty();
            for (const std::string& f : entry.forms) filled = filled && !f.empty();
            if (filled) entries_[keyOf(entry.context, entry.id)] = entry.forms;
        }
        entry = Entry{};
    };
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) {
            last = nullptr;
            continue;
        }
        if (line[start] == '#') {
            if (line.compare(start, 2, "#,") == 0 && line.find("fuzzy") != std::string::npos) nextFuzzy = true;
            last = nullptr;
            continue;
        }
        if (line[start] == '"') {
            if (!last || !quoted(line, start, *last)) return fail("a string continues nothing, or is not closed");
            continue;
        }
        const std::size_t space = line.find_first_of(" \t", start);
        const std::string keyword = line.substr(start, space == std::string::npos ? std::string::npos : space - start);
        if (space == std::string::npos) return fail("'" + keyword + "' has no string");
        std::string value;
        if (!quoted(line, space, value)) return fail("'" + keyword + "' needs a quoted string");
        if (keyword == "msgctxt" || (keyword == "msgid" && !(entry.any && !entry.context.empty() && entry.id.empty() && entry.forms.empty()))) {
            finish();
            entry.fuzzy = nextFuzzy;
            nextFuzzy = false;
        }
        entry.any = true;
        if (keyword == "msgctxt") {
            entry.context = value;
            last = &entry.context;
        } else if (keyword == "msgid") {
            entry.id = value;
            last = &entry.id;
        } else if (keyword == "msgid_plural") {
            entry.idPlural = value;
            last = &entry.idPlural;
        } else if (keyword == "msgstr") {
            entry.forms.assign(1, value);
            last = &entry.forms[0];
        } else if (keyword.rfind("msgstr[", 0) == 0 && keyword.back() == ']') {
            const int index = std::atoi(keyword.c_str() + 7);
            if (index < 0 || index > 9 || index != static_cast<int>(entry.forms.size()))
                return fail("'" + keyword + "' is out of order");
            entry.forms.push_back(value);
            last = &entry.forms.back();
        } else {
            return fail("unknown keyword '" + keyword + "'");
        }
    }
    finish();
    if (pluralCount_ < 1 || pluralCount_ > 9 || PluralRule(pluralRule_, 1).evaluate() < 0) {
        lineNumber = 0;
        return fail("the Plural-Forms rule '" + pluralRule_ + "' cannot be read");
    }
    error.clear();
    return true;
}

int Catalogue::pluralForm(long n) const {
    const long form = PluralRule(pluralRule_, n).evaluate();
    return form >= 0 && form < pluralCount_ ? static_cast<int>(form) : 0;
}

std::string Catalogue::text(const std::string& english, const std::string& context) const {
    auto it = entries_.find(keyOf(context, english));
    return it == entries_.end() ? english : it->second[0];
}

std::string Catalogue::plural(const std::string& english, const std::string& englishPlural, long n,
                              const std::string& context) const {
    auto it = entries_.find(keyOf(context, english));
    if (it == entries_.end()) return n == 1 ? english : englishPlural;
    const std::size_t form = static_cast<std::size_t>(pluralForm(n));
    return form < it->second.size() ? it->second[form] : it->second.back();
}

std::string languageOf(const std::string& locale) {
    std::string code;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const std::string& language : gameLanguages())
        if (code == language) return language;
    return "en";
}

std::string fillIn(std::string pattern, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values) {
        const std::string mark = "{" + name + "}";
        for (std::size_t at = pattern.find(mark); at != std::string::npos; at = pattern.find(mark, at + value.size()))
            pattern.replace(at, mark.size(), value);
    }
    return pattern;
}
