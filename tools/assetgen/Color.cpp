// Parsing of manifest colours.
#include "Color.h"

#include <cctype>

namespace assetgen {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::optional<Color> Color::parse(const std::string& text) {
    if (text.empty() || text[0] != '#') return std::nullopt;
    std::string hex = text.substr(1);
    if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    int v[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        v[i / 2] = hi * 16 + lo;
    }
    return Color{v[0] / 255.0, v[1] / 255.0, v[2] / 255.0, v[3] / 255.0};
}

}  // namespace assetgen
