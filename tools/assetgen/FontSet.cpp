// FreeType faces for Cairo text.
#include "FontSet.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <cairo-ft.h>

#include <stdexcept>

namespace assetgen {

FontSet::FontSet(const std::string& folder) : folder_(folder) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("cannot start FreeType");
    library_ = lib;
    const char* files[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
    for (int i = 0; i < 2; ++i) {
        std::string path = folder + "/" + files[i];
        FT_Face face = nullptr;
        if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
            throw std::runtime_error(path + ": cannot load the font (is fonts-dejavu-core installed?)");
        }
        faces_[i] = face;
        cairoFaces_[i] = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    }
}

FontSet::~FontSet() {
    for (int i = 0; i < 2; ++i) {
        if (cairoFaces_[i]) cairo_font_face_destroy(cairoFaces_[i]);
    }
    // Cairo may still hold scaled fonts that reference the faces until its caches are reset.
    cairo_debug_reset_static_data();
    for (int i = 0; i < 2; ++i) {
        if (faces_[i]) FT_Done_Face(static_cast<FT_Face>(faces_[i]));
    }
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

void FontSet::select(cairo_t* cr, bool bold, double size) const {
    cairo_set_font_face(cr, cairoFaces_[bold ? 1 : 0]);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

}  // namespace assetgen
