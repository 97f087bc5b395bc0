// Strict JSON field reading.
#include "engine/assets/JsonCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace gf {

namespace {
std::string numberText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Deepest nesting of arrays and objects, outside strings.
int nestingDepth(const std::string& bytes) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : bytes) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}') --depth;
    }
    return deepest;
}
}  // namespace

bool JsonCheck::parse(const std::string& bytes, json& out, std::string& error) {
    if (bytes.size() > maxBytes) {
        error = "file too large (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    if (nestingDepth(bytes) > maxDepth) {
        error = "nested more than " + std::to_string(maxDepth) + " levels deep";
        return false;
    }
    try {
        out = json::parse(bytes.begin(), bytes.end());
    } catch (const json::exception& e) {
        // Drop the library's "[json.exception.parse_error.101] " prefix.
        const char* what = e.what();
        const char* text = std::strstr(what, "] ");
        error = std::string("not valid JSON: ") + (text ? text + 2 : what);
        return false;
    }
    return true;
}

bool JsonCheck::fail(const std::string& path, const std::string& what) {
    if (error.empty()) error = path.empty() ? what : what + " (at " + path + ")";
    return false;
}

bool JsonCheck::object(const json& obj, const std::string& path, std::initializer_list<const char*> allowed) {
    if (!obj.is_object()) return fail(path, "expected an object");
    for (const auto& item : obj.items()) {
        const std::string& key = item.key();
        if (!key.empty() && key[0] == '_') continue;
        bool ok = false;
        for (const char* a : allowed)
            if (key == a) ok = true;
        if (!ok) return fail(path, "unknown key \"" + key + "\"");
    }
    return true;
}

bool JsonCheck::present(const json& obj, const char* key, const std::string& path, bool required, const json*& v) {
    v = nullptr;
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) return fail(path, std::string("missing \"") + key + "\"");
        return true;
    }
    v = &*it;
    return true;
}

bool JsonCheck::number(const json& obj, const char* key, const std::string& path, double min, double max, float& out,
                       bool required) {
    const json* v;
    if (!present(obj, key, path, required, v)) return false;
    if (!v) return true;
    if (!v->is_number()) return fail(path, std::string("\"") + key + "\" must be a number");
    double d = v->get<double>();
    if (!(d >= min && d <= max))
        return fail(path, std::string("\"") + key + "\" must be " + numberText(min) + " to " + numberText(max));
    out = static_cast<float>(d);
    return true;
}

bool JsonCheck::integer(const json& obj, const char* key, const std::string& path, long long min, long long max,
                        int& out, bool required) {
    const json* v;
    if (!present(obj, key, path, required, v)) return false;
    if (!v) return true;
    if (!v->is_number_integer()) return fail(path, std::string("\"") + key + "\" must be a whole number");
    double d = v->get<double>();
    if (!(d >= static_cast<double>(min) && d <= static_cast<double>(max)))
        return fail(path, std::string("\"") + key + "\" must be " + std::to_string(min) + " to " + std::to_string(max));
    out = static_cast<int>(v->is_number_unsigned() ? static_cast<long long>(v->get<unsigned long long>())
                                                   : v->get<long long>());
    return true;
}

bool JsonCheck::boolean(const json& obj, const char* key, const std::string& path, bool& out, bool required) {
    const json* v;
    if (!present(obj, key, path, required, v)) return false;
    if (!v) return true;
    if (!v->is_boolean()) return fail(path, std::string("\"") + key + "\" must be true or false");
    out = v->get<bool>();
    return true;
}

bool JsonCheck::string(const json& obj, const char* key, const std::string& path, std::size_t maxLength,
                       std::string& out, bool required) {
    const json* v;
    if (!present(obj, key, path, required, v)) return false;
    if (!v) return true;
    if (!v->is_string()) return fail(path, std::string("\"") + key + "\" must be a string");
    const auto& s = v->get_ref<const std::string&>();
    if (s.size() > maxLength)
        return fail(path, std::string("\"") + key + "\" is longer than " + std::to_string(maxLength) + " characters");
    out = s;
    return true;
}

bool JsonCheck::vec2(const json& obj, const char* key, const std::string& path, double min, double max, Vec2& out,
                     bool required) {
    const json* v;
    if (!present(obj, key, path, required, v)) return false;
    if (!v) return true;
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
        return fail(path, std::string("\"") + key + "\" must be [x, y]");
    double x = (*v)[0].get<double>(), y = (*v)[1].get<double>();
    if (!(x >= min && x <= max && y >= min && y <= max))
        return fail(path, std::string("\"") + key + "\" must lie within " + numberText(min) + " to " + numberText(max));
    out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

bool JsonCheck::scale(const json& obj, const char* key, const std::string& path, double min, double max, float& sx,
                      float& sy, bool required) {
    const json* v;
    if (!present(obj, key, path, required, v)) return false;
    if (!v) return true;
    if (v->is_number()) {
        float s = 1;
        if (!number(obj, key, path, min, max, s)) return false;
        sx = sy = s;
        return true;
    }
    Vec2 p;
    if (!v->is_array()) return fail(path, std::string("\"") + key + "\" must be a number or [x, y]");
    if (!vec2(obj, key, path, min, max, p)) return false;
    sx = p.x;
    sy = p.y;
    return true;
}

bool JsonCheck::easing(const json& obj, const std::string& path, Easing& out) {
    std::string name = "linear";
    if (!string(obj, "ease", path, 16, name)) return false;
    if (!easingNamed(name, out)) return fail(path, "\"ease\" must be linear, sineIn, sineOut, sineInOut or hold");
    return true;
}

bool JsonCheck::color(const json& obj, const char* key, const std::string& path, Color4B& out, bool required) {
    const json* v;
    if (!present(obj, key, path, required, v)) return false;
    if (!v) return true;
    if (!v->is_array() || (v->size() != 3 && v->size() != 4))
        return fail(path, std::string("\"") + key + "\" must be [r, g, b] or [r, g, b, a]");
    int ch[4] = {255, 255, 255, 255};
    for (std::size_t i = 0; i < v->size(); ++i) {
        const json& c = (*v)[i];
        if (!c.is_number_integer() || c.get<double>() < 0 || c.get<double>() > 255)
            return fail(path, std::string("\"") + key + "\" channels must be whole numbers 0 to 255");
        ch[i] = c.get<int>();
    }
    out = {static_cast<std::uint8_t>(ch[0]), static_cast<std::uint8_t>(ch[1]), static_cast<std::uint8_t>(ch[2]),
           static_cast<std::uint8_t>(ch[3])};
    return true;
}

bool JsonCheck::format(const json& obj, int known) {
    if (!obj.is_object()) return fail("", "the file is not a JSON object");
    auto it = obj.find("format");
    if (it == obj.end()) return fail("", "missing \"format\"");
    if (!it->is_number_integer()) return fail("", "\"format\" must be a whole number");
    if (it->get<double>() != known)
        return fail("", "unsupported format " + it->dump() + " (this reader knows " + std::to_string(known) + ")");
    return true;
}

}  // namespace gf
