// Number-to-text conversion and the small text parsers.
#include "game/base/StringConverter.h"

#include <cstdio>
#include <sstream>

namespace {

template <class T>
std::string streamed(T value, unsigned short width, char fill, std::ios::fmtflags flags) {
    std::ostringstream out;
    out.width(width);
    out.fill(fill);
    if (flags) out.setf(flags);
    out << value;
    return out.str();
}

template <class T>
T parsed(const std::string& text, T defaultValue) {
    std::istringstream in(text);
    T value = defaultValue;
    if (!(in >> value)) return defaultValue;
    return value;
}

// Appends the piece before each separator and the piece after the last one.
template <class F>
void split(const std::string& text, char separator, F&& each) {
    std::string::size_type start = 0;
    for (;;) {
        auto end = text.find(separator, start);
        if (end == std::string::npos) {
            each(text.substr(start));
            return;
        }
        each(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string printed(const char* format, double a, double b) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

}  // namespace

std::string StringConverter::toString(int value, unsigned short width, char fill, std::ios::fmtflags flags) {
    return streamed(value, width, fill, flags);
}
std::string StringConverter::toString(unsigned int value, unsigned short width, char fill, std::ios::fmtflags flags) {
    return streamed(value, width, fill, flags);
}
std::string StringConverter::toString(long value, unsigned short width, char fill, std::ios::fmtflags flags) {
    return streamed(value, width, fill, flags);
}
std::string StringConverter::toString(unsigned long value, unsigned short width, char fill, std::ios::fmtflags flags) {
    return streamed(value, width, fill, flags);
}

std::string StringConverter::toString(float value, unsigned short precision, unsigned short width, char fill,
                                      std::ios::fmtflags flags) {
    std::ostringstream out;
    out.precision(precision);
    out.width(width);
    out.fill(fill);
    if (flags) out.setf(flags);
    out << value;
    return out.str();
}

std::string StringConverter::toString(bool value, bool yesNo) {
    if (yesNo) return value ? "yes" : "no";
    return value ? "true" : "false";
}

std::string StringConverter::toString(const gf::Rect& r) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%f %f %f %f", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return buffer;
}

std::string StringConverter::toString(const gf::Size& s) { return printed("%f %f", s.width, s.height); }
std::string StringConverter::toString(const gf::Vec2& p) { return printed("%f %f", p.x, p.y); }

std::string StringConverter::toString(const gf::Color3B& c) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d %d %d", c.r, c.g, c.b);
    return buffer;
}

float StringConverter::parseReal(const std::string& text, float d) { return parsed(text, d); }
int StringConverter::parseInt(const std::string& text, int d) { return parsed(text, d); }
unsigned int StringConverter::parseUnsignedInt(const std::string& text, unsigned int d) { return parsed(text, d); }
long StringConverter::parseLong(const std::string& text, long d) { return parsed(text, d); }
std::int64_t StringConverter::parseInt64(const std::string& text, std::int64_t d) { return parsed(text, d); }
unsigned long StringConverter::parseUnsignedLong(const std::string& text, unsigned long d) { return parsed(text, d); }
std::size_t StringConverter::parseSizeT(const std::string& text, std::size_t d) { return parsed(text, d); }

bool StringConverter::parseBool(const std::string& text, bool defaultValue) {
    if (text == "1" || text == "yes" || text == "true") return true;
    if (text == "0" || text == "no" || text == "false") return false;
    return defaultValue;
}

gf::Rect StringConverter::parseRect(const std::string& text) {
    float v[4] = {0, 0, 0, 0};
    std::sscanf(text.c_str(), "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]);
    return gf::Rect(v[0], v[1], v[2], v[3]);
}

gf::Vec2 StringConverter::parsePoint(const std::string& text) {
    float v[2] = {0, 0};
    std::sscanf(text.c_str(), "%f %f", &v[0], &v[1]);
    return gf::Vec2(v[0], v[1]);
}

gf::Size StringConverter::parseSize(const std::string& text) {
    float v[2] = {0, 0};
    std::sscanf(text.c_str(), "%f %f", &v[0], &v[1]);
    return gf::Size(v[0], v[1]);
}

gf::Color3B StringConverter::parseColor3B(const std::string& text) {
    int v[3] = {0, 0, 0};
    std::sscanf(text.c_str(), "%d %d %d", &v[0], &v[1], &v[2]);
    return {static_cast<std::uint8_t>(v[0] & 0xff), static_cast<std::uint8_t>(v[1] & 0xff),
            static_cast<std::uint8_t>(v[2] & 0xff)};
}

void StringConverter::parseVectorForUnderline(const std::string& text, std::vector<unsigned int>& list) {
    split(text, '_', [&](const std::string& piece) { list.push_back(parseUnsignedInt(piece, 0)); });
}

void StringConverter::parseVectorForColon(const std::string& text, std::vector<unsigned int>& list) {
    split(text, ':', [&](const std::string& piece) { list.push_back(parseUnsignedInt(piece, 0)); });
}

void StringConverter::parseVector(const std::string& text, std::vector<unsigned int>& list) {
    split(text, ',', [&](const std::string& piece) { parseVectorForUnderline(piece, list); });
}
