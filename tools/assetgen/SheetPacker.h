// Packs sprite frames into one sheet picture with a simple shelf packer and writes the property
// list that maps each frame name to its rectangle.
#pragma once

#include "CairoHandle.h"

#include <string>
#include <vector>

namespace assetgen {

struct PackedFrame {
    std::string name;
    CairoSurface surface;
    int x = 0, y = 0, w = 0, h = 0;      // rectangle in the sheet, from its top-left corner
};

class SheetPacker {
public:
    SheetPacker(std::string name, int width, int padding) : name_(std::move(name)), width_(width), padding_(padding) {}

    void add(const std::string& frameName, CairoSurface surface);
    // Places every frame; throws std::runtime_error when a frame is wider than the sheet.
    void pack();
    // The sheet picture (PNG bytes) and its property list, after pack().
    std::string png() const;
    std::string plist() const;

    const std::vector<PackedFrame>& frames() const { return frames_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    std::string name_;
    int width_, padding_;
    int height_ = 0;
    std::vector<PackedFrame> frames_;
};

}  // namespace assetgen
