// The two DejaVu faces (regular and bold) loaded straight from their files through FreeType, so the
// drawn text does not depend on the build machine's font configuration.
#pragma once

#include <cairo.h>

#include <string>

namespace assetgen {

class FontSet {
public:
    // `folder` holds DejaVuSans.ttf and DejaVuSans-Bold.ttf; throws std::runtime_error when missing.
    explicit FontSet(const std::string& folder);
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // Selects the face and size on `cr`, with fixed antialiasing and no hinting.
    void select(cairo_t* cr, bool bold, double size) const;
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    void* library_ = nullptr;  // FT_Library
    void* faces_[2] = {nullptr, nullptr};  // FT_Face, regular and bold
    cairo_font_face_t* cairoFaces_[2] = {nullptr, nullptr};
};

}  // namespace assetgen
