// The style parameters of one manifest entry: typed look-ups that remember which keys were read,
// so that a misspelt key is reported instead of silently ignored.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Color.h"

namespace assetgen {

// Thrown for any fault in the manifest; the message names the file and the entry.
class ManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Params {
public:
    // `where` prefixes every error ("content/art/ui.json: entry \"x.png\"").
    Params(const nlohmann::json& object, std::string where);

    bool has(const char* key) const;
    double number(const char* key, double fallback);
    double requiredNumber(const char* key);
    int integer(const char* key, int fallback);
    bool flag(const char* key, bool fallback);
    std::string text(const char* key, const std::string& fallback);
    std::string requiredText(const char* key);
    Color color(const char* key, const Color& fallback);
    std::optional<Color> optionalColor(const char* key);
    std::vector<double> numbers(const char* key, const std::vector<double>& fallback);
    // The raw value (marked as read); null when absent.
    const nlohmann::json* raw(const char* key);

    // Reports the first key that no look-up asked for (keys in `common` are always allowed).
    void checkAllRead(const std::set<std::string>& common) const;

    [[noreturn]] void fail(const std::string& message) const;
    const std::string& where() const { return where_; }

private:
    const nlohmann::json* find(const char* key);

    const nlohmann::json& object_;
    std::string where_;
    std::set<std::string> read_;
};

}  // namespace assetgen
