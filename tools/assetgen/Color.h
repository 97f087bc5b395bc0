// RGBA colours of the art manifest ("#rrggbb" or "#rrggbbaa") and small colour arithmetic.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

namespace assetgen {

struct Color {
    double r = 0, g = 0, b = 0, a = 1;

    // Parses "#rgb", "#rrggbb" or "#rrggbbaa"; nothing for anything else.
    static std::optional<Color> parse(const std::string& text);

    // Mixes towards white (amount > 0) or black (amount < 0); amount in [-1, 1].
    Color shade(double amount) const {
        Color c = *this;
        auto mix = [amount](double v) {
            return amount >= 0 ? v + (1 - v) * amount : v * (1 + amount);
        };
        c.r = std::clamp(mix(r), 0.0, 1.0);
        c.g = std::clamp(mix(g), 0.0, 1.0);
        c.b = std::clamp(mix(b), 0.0, 1.0);
        return c;
    }
    Color withAlpha(double alpha) const {
        Color c = *this;
        c.a = alpha;
        return c;
    }
};

}  // namespace assetgen
