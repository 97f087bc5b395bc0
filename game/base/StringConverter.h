// Numbers and small engine values to text and back. Every number the game shows in a label is
// made by the integer toString.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ios>
#include <string>
#include <vector>

#include "engine/core/Types.h"

class StringConverter {
public:
    // Through a text stream with the field width and fill; `flags` are added when non-zero.
    static std::string toString(int value, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    static std::string toString(unsigned int value, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    static std::string toString(long value, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    static std::string toString(unsigned long value, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    // The stream precision is set first.
    static std::string toString(float value, unsigned short precision = 6, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    // "yes"/"no" when yesNo, else "true"/"false".
    static std::string toString(bool value, bool yesNo = false);
    static std::string toString(const gf::Rect& rect);   // "%f %f %f %f": x y width height
    static std::string toString(const gf::Size& size);   // "%f %f"
    static std::string toString(const gf::Vec2& point);  // "%f %f"
    static std::string toString(const gf::Color3B& color);  // "%d %d %d"

    // One value read through a text stream; the default when the read fails.
    static float parseReal(const std::string& text, float defaultValue = 0);
    static int parseInt(const std::string& text, int defaultValue = 0);
    static unsigned int parseUnsignedInt(const std::string& text, unsigned int defaultValue = 0);
    static long parseLong(const std::string& text, long defaultValue = 0);
    static std::int64_t parseInt64(const std::string& text, std::int64_t defaultValue = 0);
    static unsigned long parseUnsignedLong(const std::string& text, unsigned long defaultValue = 0);
    static std::size_t parseSizeT(const std::string& text, std::size_t defaultValue = 0);
    // "1", "yes", "true" / "0", "no", "false" exactly; anything else gives the default.
    static bool parseBool(const std::string& text, bool defaultValue = false);

    // Scanned into zero-initialised values; fields that fail to scan stay 0.
    static gf::Rect parseRect(const std::string& text);
    static gf::Vec2 parsePoint(const std::string& text);
    static gf::Size parseSize(const std::string& text);
    static gf::Color3B parseColor3B(const std::string& text);  // low 8 bits of each of "%d %d %d"

    // Split at every '_' (or ':'), each piece read as parseUnsignedInt(piece, 0) and appended;
    // the list is not cleared, and an empty text appends one 0.
    static void parseVectorForUnderline(const std::string& text, std::vector<unsigned int>& list);
    static void parseVectorForColon(const std::string& text, std::vector<unsigned int>& list);
    // Split at every ',' and each piece passed to parseVectorForUnderline ("1_2,3" appends 1, 2, 3).
    static void parseVector(const std::string& text, std::vector<unsigned int>& list);
};
