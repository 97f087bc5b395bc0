// Typed access to manifest entry parameters.
#include "Params.h"

namespace assetgen {

Params::Params(const nlohmann::json& object, std::string where) : object_(object), where_(std::move(where)) {}

void Params::fail(const std::string& message) const { throw ManifestError(where_ + ": " + message); }

bool Params::has(const char* key) const { return object_.contains(key); }

const nlohmann::json* Params::find(const char* key) {
    read_.insert(key);
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

const nlohmann::json* Params::raw(const char* key) { return find(key); }

double Params::number(const char* key, double fallback) {
    const auto* v = find(key);
    if (!v) return fallback;
    if (!v->is_number()) fail(std::string("\"") + key + "\" must be a number");
    return v->get<double>();
}

double Params::requiredNumber(const char* key) {
    if (!has(key)) fail(std::string("\"") + key + "\" is required");
    return number(key, 0);
}

int Params::integer(const char* key, int fallback) {
    const auto* v = find(key);
    if (!v) return fallback;
    if (!v->is_number_integer()) fail(std::string("\"") + key + "\" must be an integer");
    return v->get<int>();
}

bool Params::flag(const char* key, bool fallback) {
    const auto* v = find(key);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(std::string("\"") + key + "\" must be true or false");
    return v->get<bool>();
}

std::string Params::text(const char* key, const std::string& fallback) {
    const auto* v = find(key);
    if (!v) return fallback;
    if (!v->is_string()) fail(std::string("\"") + key + "\" must be a string");
    return v->get<std::string>();
}

std::string Params::requiredText(const char* key) {
    if (!has(key)) fail(std::string("\"") + key + "\" is required");
    return text(key, "");
}

std::optional<Color> Params::optionalColor(const char* key) {
    const auto* v = find(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail(std::string("\"") + key + "\" must be a colour string like \"#ffcc00\"");
    auto c = Color::parse(v->get<std::string>());
    if (!c) fail(std::string("\"") + key + "\" is not a colour: \"" + v->get<std::string>() + "\"");
    return c;
}

Color Params::color(const char* key, const Color& fallback) { return optionalColor(key).value_or(fallback); }

std::vector<double> Params::numbers(const char* key, const std::vector<double>& fallback) {
    const auto* v = find(key);
    if (!v) return fallback;
    if (!v->is_array()) fail(std::string("\"") + key + "\" must be an array of numbers");
    std::vector<double> out;
    for (const auto& item : *v) {
        if (!item.is_number()) fail(std::string("\"") + key + "\" must be an array of numbers");
        out.push_back(item.get<double>());
    }
    return out;
}

void Params::checkAllRead(const std::set<std::string>& common) const {
    for (auto it = object_.begin(); it != object_.end(); ++it) {
        if (common.count(it.key()) || read_.count(it.key())) continue;
        throw ManifestError(where_ + ": unknown key \"" + it.key() + "\" for this style");
    }
}

}  // namespace assetgen
