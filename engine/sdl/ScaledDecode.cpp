// The scaled PNG and JPEG decoders (libpng and libjpeg, where the build has them).
#include "engine/sdl/ScaledDecode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/sdl/RowReducer.h"

#ifdef GF_SCALED_DECODE
#include <csetjmp>
#include <jpeglib.h>
#include <png.h>
#endif

namespace gf {

#ifdef GF_SCALED_DECODE
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

int reducedSize(int n, float scale) { return std::clamp(static_cast<int>(std::ceil(static_cast<float>(n) * scale)), 1, n); }

// ---- PNG. libpng reports errors by longjmp: the functions that may jump hold no C++ objects.
void pngError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void pngWarning(png_structp, png_const_charp) {}

struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The header, with the reading set to give 8-bit B, G, R, A bytes (0xAARRGGBB words).
bool pngHeader(PngRead& r, std::FILE* f, int& w, int& h, bool& opaque, int& passes) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_init_io(r.png, f);
    png_set_sig_bytes(r.png, 8);
    png_read_info(r.png, r.info);
    passes = png_set_interlace_handling(r.png);
    w = static_cast<int>(png_get_image_width(r.png, r.info));
    h = static_cast<int>(png_get_image_height(r.png, r.info));
    const int type = png_get_color_type(r.png, r.info);
    opaque = !(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(r.png, r.info, PNG_INFO_tRNS);
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(r.png);
    png_set_bgr(r.png);
    if (opaque) png_set_filler(r.png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(r.png, r.info);
    return png_get_rowbytes(r.png, r.info) == static_cast<png_size_t>(w) * 4;
}

bool pngRows(PngRead& r, RowReducer& reducer, std::uint32_t* row, int h) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    for (int y = 0; y < h; ++y) {
        png_read_row(r.png, reinterpret_cast<png_bytep>(row), nullptr);
        reducer.addRow(row);
    }
    return true;
}

// An interlaced PNG comes in passes over the whole picture: it is held whole, then reduced.
bool pngPasses(PngRead& r, std::uint32_t* all, int w, int h, int passes) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y)
            png_read_row(r.png, reinterpret_cast<png_bytep>(all + static_cast<std::ptrdiff_t>(y) * w), nullptr);
    return true;
}

ScaledPicture decodePng(std::FILE* f, float scale) {
    ScaledPicture out;
    PngRead r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!r.png) return out;
    r.info = png_create_info_struct(r.png);
    if (!r.info) return out;
    int w = 0, h = 0, passes = 1;
    bool opaque = false;
    if (!pngHeader(r, f, w, h, opaque, passes) || w <= 0 || h <= 0) return out;
    RowReducer reducer(w, h, reducedSize(w, scale), reducedSize(h, scale));
    if (passes > 1) {
        std::vector<std::uint32_t> all(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        if (!pngPasses(r, all.data(), w, h, passes)) return out;
        for (int y = 0; y < h; ++y) reducer.addRow(all.data() + static_cast<std::ptrdiff_t>(y) * w);
    } else {
        std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
        if (!pngRows(r, reducer, row.data(), h)) return out;
    }
    out.pixels = reducer.release();
    out.opaque = opaque;
    out.fileW = w, out.fileH = h;
    return out;
}

// ---- JPEG, scaled by its decoder to the nearest eighth at or above the scale.
#ifdef JCS_EXTENSIONS
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
void jpegError(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void jpegMessage(j_common_ptr) {}

struct JpegRead {
    jpeg_decompress_struct info{};
    JpegError error{};
    bool created = false;
    ~JpegRead() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

bool jpegStart(JpegRead& r, std::FILE* f, float scale) {
    if (setjmp(r.error.jump)) return false;
    jpeg_create_decompress(&r.info);
    r.created = true;
    jpeg_stdio_src(&r.info, f);
    jpeg_read_header(&r.info, TRUE);
    r.info.out_color_space = JCS_EXT_BGRA;
    r.info.scale_num = static_cast<unsigned>(std::clamp(static_cast<int>(std::ceil(scale * 8.0f - 1e-4f)), 1, 8));
    r.info.scale_denom = 8;
    jpeg_start_decompress(&r.info);
    return r.info.output_components == 4;
}

bool jpegRows(JpegRead& r, RowReducer& reducer, std::uint32_t* row) {
    if (setjmp(r.error.jump)) return false;
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
    while (r.info.output_scanline < r.info.output_height) {
        jpeg_read_scanlines(&r.info, rows, 1);
        reducer.addRow(row);
    }
    jpeg_finish_decompress(&r.info);
    return true;
}

ScaledPicture decodeJpeg(std::FILE* f, float scale) {
    ScaledPicture out;
    JpegRead r;
    r.info.err = jpeg_std_error(&r.error.mgr);
    r.error.mgr.error_exit = jpegError;
    r.error.mgr.output_message = jpegMessage;
    if (!jpegStart(r, f, scale)) return out;
    const int fileW = static_cast<int>(r.info.image_width), fileH = static_cast<int>(r.info.image_height);
    const int w = static_cast<int>(r.info.output_width), h = static_cast<int>(r.info.output_height);
    // What the decoder's eighths leave over is reduced here (nothing when the scale is an eighth).
    RowReducer reducer(w, h, std::min(w, reducedSize(fileW, scale)), std::min(h, reducedSize(fileH, scale)));
    std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
    if (!jpegRows(r, reducer, row.data())) return out;
    out.pixels = reducer.release();
    out.opaque = true;
    out.fileW = fileW, out.fileH = fileH;
    return out;
}
#endif

}  // namespace

ScaledPicture decodeScaled(const std::string& path, float scale) {
    if (!(scale > 0.0f)) return {};
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return {};
    unsigned char head[8] = {};
    if (std::fread(head, 1, sizeof head, f.get()) != sizeof head) return {};
    if (png_sig_cmp(head, 0, 8) == 0) return decodePng(f.get(), scale);
#ifdef JCS_EXTENSIONS
    if (head[0] == 0xFF && head[1] == 0xD8) {
        std::rewind(f.get());
        return decodeJpeg(f.get(), scale);
    }
#endif
    return {};
}
#else
ScaledPicture decodeScaled(const std::string&, float) { return {}; }
#endif

}  // namespace gf
