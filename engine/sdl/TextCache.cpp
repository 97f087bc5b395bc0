// Finding the font, opening it at each size, and rendering lines of text once.
#include "engine/sdl/TextCache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "engine/assets/FileSystem.h"
#include "engine/core/Log.h"
#include "engine/sdl/DrawOp.h"

namespace gf {

namespace {

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The font file read as FreeType asks for its parts (a glyph's outline, a table), through stdio:
// FreeType's own file access maps the whole file, and its pages stay with the process.
unsigned long readFont(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    auto* f = static_cast<std::FILE*>(stream->descriptor.pointer);
    if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return count == 0 ? 1 : 0;
    return count == 0 ? 0 : std::fread(buffer, 1, count, f);
}
void closeFont(FT_Stream stream) {
    std::fclose(static_cast<std::FILE*>(stream->descriptor.pointer));
    delete stream;
}

// 26.6 fixed point to whole pixels.
long floor6(long v) { return v >= 0 ? v >> 6 : -((-v + 63) >> 6); }
long ceil6(long v) { return floor6(v + 63); }

// The next code point of UTF-8 text (U+FFFD for a malformed sequence).
std::uint32_t nextCodePoint(const std::string& s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (b >= 0x80 && more == 0) return 0xFFFD;
    std::uint32_t c = more == 3 ? b & 0x07 : more == 2 ? b & 0x0F : more == 1 ? b & 0x1F : b;
    for (; more > 0; --more) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        c = c << 6 | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}

}  // namespace

std::string findFontFile() {
    static const char* const kNames[] = {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"};
    for (const char* name : kNames) {
        std::string p = FileSystem::fullPath(name);
        if (!p.empty()) return p;
        p = FileSystem::resourceRoot() + "/res/common/" + name;
        if (fileExists(p)) return p;
    }
    for (const char* name : kNames) {
        std::string p = std::string("/usr/share/fonts/truetype/dejavu/") + name;
        if (fileExists(p)) return p;
    }
    return {};
}

TextCache::TextCache(SDL_Renderer* sdl) : sdl_(sdl) {
    if (FT_Init_FreeType(&ft_) != 0) {
        ft_ = nullptr;
        logPrint(LogPriority::Warn, "render", "no text drawing: FreeType does not start");
    }
}

TextCache::~TextCache() {
    clear();
    for (auto& [size, face] : fonts_) FT_Done_Face(face);
    fonts_.clear();
    if (ft_) FT_Done_FreeType(ft_);
}

FT_Face TextCache::fontFor(int pixelSize) {
    if (!ft_ || pixelSize <= 0) return nullptr;
    if (!fontSearched_) {
        fontSearched_ = true;
        fontPath_ = findFontFile();
        if (fontPath_.empty()) logPrint(LogPriority::Error, "render", "no DejaVu Sans font found: text is not drawn");
    }
    if (fontPath_.empty()) return nullptr;
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    FT_Face face = nullptr;
    std::FILE* file = std::fopen(fontPath_.c_str(), "rb");
    long size = file && std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (size > 0) {
        auto* stream = new FT_StreamRec{};  // FreeType closes it (closeFont) with the face
        stream->size = static_cast<unsigned long>(size);
        stream->descriptor.pointer = file;
        stream->read = readFont;
        stream->close = closeFont;
        FT_Open_Args args{};
        args.flags = FT_OPEN_STREAM;
        args.stream = stream;
        if (FT_Open_Face(ft_, &args, 0, &face) != 0) face = nullptr;  // the stream was closed
    } else if (file) {
        std::fclose(file);
    }
    if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        if (face) FT_Done_Face(face);
        logPrint(LogPriority::Error, "render", "cannot open \"%s\" at %d pixels", fontPath_.c_str(), pixelSize);
        fontPath_.clear();
        return nullptr;
    }
    fonts_[pixelSize] = face;
    return face;
}

SDL_Surface* TextCache::renderLine(FT_Face face, const std::string& text) {
    // The line's box: the font's height (ascender to descender) and the glyphs' own extent, the
    // pen at whole pixels from the start, hinted advances and the font's kerning between them.
    struct Glyph {
        long x, y;  // the bitmap's top left, in pixels, from the pen's start on the ascender line
        int w, h;
        std::vector<unsigned char> coverage;
    };
    const FT_Fixed scale = face->size->metrics.y_scale;
    const long ascent = ceil6(FT_MulFix(face->ascender, scale));
    const long height = ceil6(FT_MulFix(face->ascender - face->descender, scale));
    std::vector<Glyph> glyphs;
    long pen = 0, minX = 0, maxX = 0, minY = 0, maxY = height;
    FT_UInt previous = 0;
    for (std::size_t i = 0; i < text.size();) {
        const FT_UInt index = FT_Get_Char_Index(face, nextCodePoint(text, i));
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector kern{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &kern) == 0) pen += kern.x;
        }
        previous = index;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        Glyph g{floor6(pen) + slot->bitmap_left, ascent - slot->bitmap_top, static_cast<int>(bm.width),
                static_cast<int>(bm.rows), {}};
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && g.w > 0 && g.h > 0) {
            g.coverage.resize(static_cast<std::size_t>(g.w) * static_cast<std::size_t>(g.h));
            for (int y = 0; y < g.h; ++y)
                std::memcpy(&g.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.w)],
                            bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, static_cast<std::size_t>(g.w));
            minX = std::min(minX, g.x);
            maxX = std::max(maxX, g.x + g.w);
            minY = std::min(minY, g.y);
            maxY = std::max(maxY, g.y + g.h);
        }
        pen += slot->advance.x;
        glyphs.push_back(std::move(g));
    }
    maxX = std::max(maxX, floor6(pen));
    const int w = static_cast<int>(maxX - minX), h = static_cast<int>(maxY - minY);
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    // White everywhere, the glyphs' coverage as alpha (overlapping glyphs keep the larger).
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
        std::fill(row, row + w, 0x00FFFFFFu);
    }
    for (const Glyph& g : glyphs) {
        for (int y = 0; y < g.h && !g.coverage.empty(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                         static_cast<std::ptrdiff_t>(g.y - minY + y) * s->pitch) +
                        (g.x - minX);
            for (int x = 0; x < g.w; ++x) {
                const std::uint32_t a = g.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.w) + static_cast<std::size_t>(x)];
                if (a > (row[x] >> 24)) row[x] = a << 24 | 0x00FFFFFFu;
            }
        }
    }
    return s;
}

const TextCache::Entry* TextCache::find(const std::string& text, int pixelSize) {
    std::string key = std::to_string(pixelSize) + '\n' + text;
    auto it = entries_.find(key);
    if (it != entries_.end()) return &it->second;
    FT_Face face = fontFor(pixelSize);
    if (!face) return nullptr;
    // White glyphs; the vertex colour tints them.
    SDL_Surface* s = renderLine(face, text);
    if (!s) return nullptr;
    Entry e;
    e.texture = SDL_CreateTextureFromSurface(sdl_, s);
    e.id = newTextureId();
    e.width = s->w;
    e.height = s->h;
    SDL_FreeSurface(s);
    if (!e.texture) return nullptr;
    SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    if (entries_.size() >= kMaxEntries) clearAfterFrame_ = true;
    return &entries_.emplace(std::move(key), e).first->second;
}

void TextCache::frameDone() {
    if (!clearAfterFrame_) return;
    clearAfterFrame_ = false;
    clear();
}

void TextCache::clear() {
    for (auto& [key, e] : entries_) SDL_DestroyTexture(e.texture);
    entries_.clear();
}

}  // namespace gf
