// Shelf packing and the sheet's property list.
#include "SheetPacker.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "ImageWriter.h"

namespace assetgen {

void SheetPacker::add(const std::string& frameName, CairoSurface surface) {
    PackedFrame f;
    f.name = frameName;
    f.w = cairo_image_surface_get_width(surface);
    f.h = cairo_image_surface_get_height(surface);
    f.surface = std::move(surface);
    frames_.push_back(std::move(f));
}

void SheetPacker::pack() {
    // Tallest first (then widest, then by name) so shelves waste little and the order is fixed.
    std::sort(frames_.begin(), frames_.end(), [](const PackedFrame& a, const PackedFrame& b) {
        if (a.h != b.h) return a.h > b.h;
        if (a.w != b.w) return a.w > b.w;
        return a.name < b.name;
    });
    int x = padding_, y = padding_, shelf = 0;
    for (auto& f : frames_) {
        if (f.w + 2 * padding_ > width_)
            throw std::runtime_error(name_ + ": frame \"" + f.name + "\" is wider than the sheet");
        if (x + f.w + padding_ > width_) {
            y += shelf + padding_;
            x = padding_;
            shelf = 0;
        }
        f.x = x;
        f.y = y;
        x += f.w + padding_;
        shelf = std::max(shelf, f.h);
    }
    height_ = y + shelf + padding_;
    height_ = (height_ + 3) / 4 * 4;
    std::sort(frames_.begin(), frames_.end(), [](const PackedFrame& a, const PackedFrame& b) { return a.name < b.name; });
}

std::string SheetPacker::png() const {
    CairoSurface sheet(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_));
    {
        CairoContext cr(cairo_create(sheet));
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        for (const auto& f : frames_) {
            cairo_set_source_surface(cr, f.surface, f.x, f.y);
            cairo_rectangle(cr, f.x, f.y, f.w, f.h);
            cairo_fill(cr);
        }
    }
    return ImageWriter::png(sheet);
}

std::string SheetPacker::plist() const {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
    for (const auto& f : frames_) {
        out << "    <key>" << f.name << "</key>\n    <dict>\n"
            << "      <key>frame</key><string>{{" << f.x << "," << f.y << "},{" << f.w << "," << f.h << "}}</string>\n"
            << "      <key>rotated</key><false/>\n"
            << "      <key>sourceSize</key><string>{" << f.w << "," << f.h << "}</string>\n"
            << "    </dict>\n";
    }
    out << "  </dict>\n  <key>metadata</key>\n  <dict>\n"
        << "    <key>format</key><integer>1</integer>\n"
        << "    <key>textureFileName</key><string>" << name_ << ".png</string>\n"
        << "    <key>size</key><string>{" << width_ << "," << height_ << "}</string>\n"
        << "  </dict>\n</dict>\n</plist>\n";
    return out.str();
}

}  // namespace assetgen
