// Strict reading of the engine's JSON content files (layouts, armatures): parsing with a depth
// limit, and typed fields whose errors name the place in the file.
#pragma once

#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/actions/Easing.h"
#include "engine/core/Types.h"

namespace gf {

class JsonCheck {
public:
    using json = nlohmann::json;
    static constexpr std::size_t maxBytes = 8u << 20;  // 8 MiB
    static constexpr int maxDepth = 64;               // nested arrays and objects

    // Parses a whole document. On failure `error` says what is wrong and where (line, column).
    static bool parse(const std::string& bytes, json& out, std::string& error);

    // The first problem found, as "what is wrong (at path)"; empty while all is well.
    std::string error;
    bool fail(const std::string& path, const std::string& what);

    // Fails when `obj` is not an object or holds a key outside `allowed`. Keys starting with "_"
    // are comments and always allowed.
    bool object(const json& obj, const std::string& path, std::initializer_list<const char*> allowed);

    // Each reads obj[key]; an absent key fails when `required`, else leaves `out` as it is.
    bool number(const json& obj, const char* key, const std::string& path, double min, double max, float& out,
                bool required = false);
    bool integer(const json& obj, const char* key, const std::string& path, long long min, long long max, int& out,
                 bool required = false);
    bool boolean(const json& obj, const char* key, const std::string& path, bool& out, bool required = false);
    bool string(const json& obj, const char* key, const std::string& path, std::size_t maxLength, std::string& out,
                bool required = false);
    // [x, y] with both in [min, max].
    bool vec2(const json& obj, const char* key, const std::string& path, double min, double max, Vec2& out,
              bool required = false);
    // A number (both axes) or [x, y].
    bool scale(const json& obj, const char* key, const std::string& path, double min, double max, float& sx,
               float& sy, bool required = false);
    // [r, g, b] or [r, g, b, a], each 0 to 255.
    bool color(const json& obj, const char* key, const std::string& path, Color4B& out, bool required = false);
    // obj["ease"]: the name of an easing (easingNamed); linear when absent.
    bool easing(const json& obj, const std::string& path, Easing& out);

    // The "format" field every file starts with, which must equal `known`.
    bool format(const json& obj, int known);

private:
    bool present(const json& obj, const char* key, const std::string& path, bool required, const json*& v);
};

}  // namespace gf
