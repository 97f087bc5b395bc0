// Finding the font, opening it at each size, and rendering lines of text once.
#include "engine/sdl/TextCache.h"

#include <SDL_ttf.h>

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
    ttf_ = TTF_Init() == 0;
    if (!ttf_) logPrint(LogPriority::Warn, "render", "no text drawing: %s", TTF_GetError());
}

TextCache::~TextCache() {
    clear();
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    fonts_.clear();
    if (ttf_) TTF_Quit();
}

TTF_Font* TextCache::fontFor(int pixelSize) {
    if (!ttf_) return nullptr;
    if (!fontSearched_) {
        fontSearched_ = true;
        fontPath_ = findFontFile();
        if (fontPath_.empty()) logPrint(LogPriority::Error, "render", "no DejaVu Sans font found: text is not drawn");
    }
    if (fontPath_.empty()) return nullptr;
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(fontPath_.c_str(), pixelSize);
    if (!font) {
        logPrint(LogPriority::Error, "render", "cannot open \"%s\": %s", fontPath_.c_str(), TTF_GetError());
        fontPath_.clear();
        return nullptr;
    }
    fonts_[pixelSize] = font;
    return font;
}

const TextCache::Entry* TextCache::find(const std::string& text, int pixelSize) {
    std::string key = std::to_string(pixelSize) + '\n' + text;
    auto it = entries_.find(key);
    if (it != entries_.end()) return &it->second;
    TTF_Font* font = fontFor(pixelSize);
    if (!font) return nullptr;
    // White glyphs; the vertex colour tints them.
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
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
