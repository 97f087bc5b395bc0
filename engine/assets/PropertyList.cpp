// Property-list reading with pugixml.
#include "engine/assets/PropertyList.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <pugixml.hpp>

namespace gf {

PlistValue PlistValue::makeString(std::string s) {
    PlistValue v(Type::String);
    v.string_ = std::move(s);
    return v;
}

PlistValue PlistValue::makeInteger(std::int64_t i) {
    PlistValue v(Type::Integer);
    v.integer_ = i;
    return v;
}

PlistValue PlistValue::makeReal(double d) {
    PlistValue v(Type::Real);
    v.real_ = d;
    return v;
}

PlistValue PlistValue::makeBoolean(bool b) {
    PlistValue v(Type::Boolean);
    v.boolean_ = b;
    return v;
}

const PlistValue* PlistValue::find(const std::string& key) const {
    if (type_ != Type::Dict) return nullptr;
    for (const auto& [k, v] : entries_)
        if (k == key) return &v;
    return nullptr;
}

const char* PlistValue::typeName(Type t) {
    switch (t) {
        case Type::Dict: return "dict";
        case Type::Array: return "array";
        case Type::String: return "string";
        case Type::Integer: return "integer";
        case Type::Real: return "real";
        case Type::Boolean: return "boolean";
    }
    return "?";
}

namespace {
// "<name>" followed by `rest`. (Built by appending: GCC 12 at -O3 warns wrongly about
// std::string("<") + name + rest.)
std::string element(const char* name, const char* rest) {
    std::string out = "<";
    out += name;
    out += '>';
    out += rest;
    return out;
}


std::string quoted(const std::string& text, const char* rest) {
    std::string out = "\"";
    out += text;
    out += '"';
    out += rest;
    return out;
}

std::string trim(const char* s) {
    std::string t(s);
    const char* ws = " \t\r\n";
    auto b = t.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    auto e = t.find_last_not_of(ws);
    return t.substr(b, e - b + 1);
}

bool toInteger(const std::string& t, std::int64_t& out) {
    if (t.empty()) return false;
    const char* b = t.data();
    const char* e = b + t.size();
    if (*b == '+') ++b;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

bool toReal(const std::string& t, double& out) {
    if (t.empty()) return false;
    const char* b = t.data();
    const char* e = b + t.size();
    if (*b == '+') ++b;
#ifdef __EMSCRIPTEN__
    // Emscripten's libc++ has no floating-point from_chars. strtod (in the C locale the game runs
    // in) reads the same decimal forms; it would also take leading spaces and hexadecimal, which
    // are refused here as from_chars refuses them.
    if (b == e || std::isspace(static_cast<unsigned char>(*b)) || t.find_first_of("xX") != std::string::npos)
        return false;
    const std::string rest(b, e);
    char* end = nullptr;
    errno = 0;
    out = std::strtod(rest.c_str(), &end);
    return errno == 0 && end == rest.c_str() + rest.size() && std::isfinite(out);
#else
    auto r = std::from_chars(b, e, out, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
#endif
}

struct Reader {
    std::string error;
    std::size_t values = 0;

    bool fail(const std::string& path, const std::string& what) {
        error = path.empty() ? what : what + " (at " + path + ")";
        return false;
    }

    static bool hasElementChild(pugi::xml_node n) {
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) return true;
        return false;
    }

    // The text of a leaf element; false when it holds elements.
    bool leafText(pugi::xml_node n, const std::string& path, std::string& text) {
        if (hasElementChild(n)) return fail(path, element(n.name(), "> must not hold elements"));
        text.clear();
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
        return true;
    }

    static bool isStrayText(pugi::xml_node c) {
        if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) return false;
        return !trim(c.value()).empty();
    }

    bool value(pugi::xml_node n, int depth, const std::string& path, PlistValue& out) {
        if (++values > PlistLimits::maxValues) return fail(path, "too many values");
        const char* name = n.name();
        if (std::strcmp(name, "dict") == 0) {
            if (depth >= PlistLimits::maxDepth) return fail(path, "nested too deeply");
            out = PlistValue::makeDict();
            std::string key;
            bool haveKey = false;
            for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
                if (isStrayText(c)) return fail(path, "text outside <key> in a <dict>");
                if (c.type() != pugi::node_element) continue;
                if (!haveKey) {
                    if (std::strcmp(c.name(), "key") != 0)
                        return fail(path, element(c.name(), "> in a <dict> where a <key> was expected"));
                    if (!leafText(c, path, key)) return false;
                    if (key.size() > 1024) return fail(path, "a key longer than 1024 characters");
                    if (out.find(key)) return fail(path, "duplicate key \"" + key + "\"");
                    haveKey = true;
                    continue;
                }
                if (std::strcmp(c.name(), "key") == 0) return fail(path, "key \"" + key + "\" has no value");
                PlistValue v;
                std::string sub = path.empty() ? key : path + "/" + key;
                if (!value(c, depth + 1, sub, v)) return false;
                out.add(key, std::move(v));
                haveKey = false;
            }
            if (haveKey) return fail(path, "key \"" + key + "\" has no value");
            return true;
        }
        if (std::strcmp(name, "array") == 0) {
            if (depth >= PlistLimits::maxDepth) return fail(path, "nested too deeply");
            out = PlistValue::makeArray();
            int index = 0;
            for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
                if (isStrayText(c)) return fail(path, "text between the items of an <array>");
                if (c.type() != pugi::node_element) continue;
                PlistValue v;
                if (!value(c, depth + 1, path + "[" + std::to_string(index++) + "]", v)) return false;
                out.push(std::move(v));
            }
            return true;
        }
        std::string text;
        if (std::strcmp(name, "string") == 0) {
            if (!leafText(n, path, text)) return false;
            out = PlistValue::makeString(std::move(text));
            return true;
        }
        if (std::strcmp(name, "integer") == 0) {
            if (!leafText(n, path, text)) return false;
            std::int64_t i = 0;
            if (!toInteger(trim(text.c_str()), i)) return fail(path, quoted(trim(text.c_str()), " is not an integer"));
            out = PlistValue::makeInteger(i);
            return true;
        }
        if (std::strcmp(name, "real") == 0) {
            if (!leafText(n, path, text)) return false;
            double d = 0;
            if (!toReal(trim(text.c_str()), d)) return fail(path, quoted(trim(text.c_str()), " is not a real number"));
            out = PlistValue::makeReal(d);
            return true;
        }
        if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            if (!leafText(n, path, text)) return false;
            if (!trim(text.c_str()).empty()) return fail(path, element(name, "/> must be empty"));
            out = PlistValue::makeBoolean(name[0] == 't');
            return true;
        }
        return fail(path, "unsupported element " + element(name, ""));
    }
};

}  // namespace

bool parsePropertyList(const std::string& bytes, const std::string& fileName, PlistValue& out, std::string& error) {
    if (bytes.size() > PlistLimits::maxBytes) {
        error = fileName + ": file too large (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        error = fileName + ": not a well-formed property list: " + r.description() + " at byte " +
                std::to_string(r.offset);
        return false;
    }
    pugi::xml_node plist = doc.document_element();
    if (!plist || std::strcmp(plist.name(), "plist") != 0) {
        error = fileName + ": the top element is not <plist>";
        return false;
    }
    pugi::xml_node top;
    for (pugi::xml_node c = plist.first_child(); c; c = c.next_sibling()) {
        if (Reader::isStrayText(c)) {
            error = fileName + ": text directly inside <plist>";
            return false;
        }
        if (c.type() != pugi::node_element) continue;
        if (top) {
            error = fileName + ": <plist> holds more than one value";
            return false;
        }
        top = c;
    }
    if (!top) {
        error = fileName + ": <plist> is empty";
        return false;
    }
    Reader reader;
    PlistValue v;
    if (!reader.value(top, 0, "", v)) {
        error = fileName + ": " + reader.error;
        return false;
    }
    out = std::move(v);
    return true;
}

namespace {
// Splits "{...}" into its comma-separated top-level parts.
bool bracedParts(const std::string& text, std::vector<std::string>& parts) {
    std::string t = trim(text.c_str());
    if (t.size() < 2 || t.front() != '{' || t.back() != '}') return false;
    parts.clear();
    int depth = 0;
    std::string cur;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        char c = t[i];
        if (c == '{') ++depth;
        if (c == '}' && --depth < 0) return false;
        if (c == ',' && depth == 0) {
            parts.push_back(trim(cur.c_str()));
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (depth != 0) return false;
    parts.push_back(trim(cur.c_str()));
    return true;
}
}  // namespace

bool parseBracedPair(const std::string& text, double& a, double& b) {
    if (text.size() > 256) return false;
    std::vector<std::string> p;
    if (!bracedParts(text, p) || p.size() != 2) return false;
    return toReal(p[0], a) && toReal(p[1], b);
}

bool parseBracedRect(const std::string& text, double& x, double& y, double& w, double& h) {
    if (text.size() > 256) return false;
    std::vector<std::string> p;
    if (!bracedParts(text, p) || p.size() != 2) return false;
    return parseBracedPair(p[0], x, y) && parseBracedPair(p[1], w, h);
}

}  // namespace gf
