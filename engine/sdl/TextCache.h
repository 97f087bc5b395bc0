// Lines of text rendered into textures through FreeType, kept by text and pixel size.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace gf {

class TextCache {
public:
    // One rendered line: white glyphs on transparent pixels, tinted when drawn.
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::uint64_t id = 0;  // the texture's id (DrawOp)
        int width = 0, height = 0;
    };
    explicit TextCache(SDL_Renderer* sdl);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // `text` rendered at `pixelSize`; null when there is no font or it cannot be rendered.
    // Valid until `frameDone`.
    const Entry* find(const std::string& text, int pixelSize);
    // After a frame is drawn: a cache that grew too large starts over (not sooner, since the
    // frame's operations may still name its textures).
    void frameDone();

private:
    FT_Face fontFor(int pixelSize);
    // One line, white glyphs on transparent pixels (ARGB8888); null when nothing can be drawn.
    static SDL_Surface* renderLine(FT_Face face, const std::string& text);
    void clear();

    static constexpr std::size_t kMaxEntries = 512;  // a screen shows a few dozen strings

    SDL_Renderer* sdl_;
    FT_Library ft_ = nullptr;  // null when FreeType could not start
    std::string fontPath_;
    bool fontSearched_ = false;
    std::map<int, FT_Face> fonts_;  // by pixel size
    std::unordered_map<std::string, Entry> entries_;
    bool clearAfterFrame_ = false;
};

// The font file for text: DejaVu Sans (bold first) from the content, else from the system.
std::string findFontFile();

}  // namespace gf
