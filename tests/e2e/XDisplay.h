// A private X display (Xvfb) for the window tests, and reading its screen back (xwd).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/Spawn.h"

namespace gf::test {

class XDisplay {
public:
    // Starts Xvfb on a display number it picks itself (a free one); `name()` is empty when that failed.
    explicit XDisplay(int width = 800, int height = 600);
    ~XDisplay();
    const std::string& name() const { return name_; }
    const std::string& error() const { return error_; }

private:
    Spawned server_;
    std::string name_, error_;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The whole screen of a display, from `xwd -root`.
struct ScreenImage {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// Empty `error` on success.
ScreenImage grabScreen(const std::string& display, std::string& error);

// Parses an XWD file (ZPixmap, 24 or 32 bits a pixel, as Xvfb writes them).
bool parseXwd(const std::string& bytes, ScreenImage& out, std::string& error);

}  // namespace gf::test
