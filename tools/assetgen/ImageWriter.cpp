// PNG through Cairo, JPEG through libjpeg.
#include "ImageWriter.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <stdexcept>
#include <vector>

namespace assetgen {

namespace {
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

std::string ImageWriter::png(cairo_surface_t* surface) {
    std::string out;
    cairo_surface_flush(surface);
    if (cairo_surface_write_to_png_stream(surface, appendBytes, &out) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("PNG encoding failed");
    return out;
}

std::string ImageWriter::jpeg(cairo_surface_t* surface, int quality) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);

    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    cinfo.write_JFIF_header = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Cairo's ARGB32 is premultiplied, native-endian 0xAARRGGBB: over black that is the RGB as stored.
        const auto* src = reinterpret_cast<const std::uint32_t*>(data + cinfo.next_scanline * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t px = src[x];
            row[x * 3 + 0] = static_cast<unsigned char>((px >> 16) & 0xff);
            row[x * 3 + 1] = static_cast<unsigned char>((px >> 8) & 0xff);
            row[x * 3 + 2] = static_cast<unsigned char>(px & 0xff);
        }
        JSAMPROW rowPtr = row.data();
        jpeg_write_scanlines(&cinfo, &rowPtr, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

}  // namespace assetgen
