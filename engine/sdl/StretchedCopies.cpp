// Making, keeping and dropping the stretched copies of textures.
#include "engine/sdl/StretchedCopies.h"

#include "engine/sdl/DrawOp.h"

namespace gf {

SDL_Texture* StretchedCopies::find(SDL_Texture* t, std::uint64_t id, const SDL_Rect& src, int w, int h,
                                   std::uint64_t frame, std::uint64_t& copyId) {
    if (id == 0 || (w == src.w && h == src.h)) return nullptr;
    const Key key{id, src.x, src.y, src.w, src.h, w, h};
    Found& found = found_[KeyHash()(key) % kFound];
    if (!found.entry || !(found.key == key)) {
        auto it = entries_.find(key);
        if (it == entries_.end()) {
            // The first time a size is asked for it is only noted: sizes that change every
            // frame (a number shrinking on its way) would never be asked for again.
            if (entries_.size() < kMaxEntries) entries_.emplace(key, Entry{nullptr, frame, false});
            return nullptr;
        }
        found = {key, &it->second};
    }
    Entry& e = *found.entry;
    e.lastFrame = frame;
    copyId = e.id;
    if (e.texture || e.failed) return e.texture;
    const long pixels = static_cast<long>(w) * h;
    if (pixels > kMaxCopyPixels || keptPixels_ + pixels > kMaxKeptPixels) return nullptr;
    e.failed = true;  // until it is made
    SDL_Texture* out = make(t, src, w, h);
    if (!out) return nullptr;
    e.texture = out;
    e.id = copyId = newTextureId();
    e.failed = false;
    keptPixels_ += pixels;
    return out;
}

SDL_Texture* StretchedCopies::make(SDL_Texture* t, const SDL_Rect& src, int w, int h) {
    SDL_Texture* out = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!out) return nullptr;
    SDL_Texture* target = SDL_GetRenderTarget(sdl_);
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(t, &mode);
    if (SDL_SetRenderTarget(sdl_, out) != 0) {
        SDL_DestroyTexture(out);
        return nullptr;
    }
    // The texture's pixels as they are: no blending, no tint.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, 255);
    const int copied = SDL_RenderCopy(sdl_, t, &src, nullptr);
    SDL_SetTextureBlendMode(t, mode);
    SDL_SetRenderTarget(sdl_, target);
    if (copied != 0) {
        SDL_DestroyTexture(out);
        return nullptr;
    }
    return out;
}

void StretchedCopies::frameDone(std::uint64_t frame) {
    if (frame % kKeepFrames != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame - it->second.lastFrame > kKeepFrames) {
            forgetFound();
            if (it->second.texture) {
                SDL_DestroyTexture(it->second.texture);
                keptPixels_ -= static_cast<long>(it->first.w) * it->first.h;
            }
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void StretchedCopies::clear() {
    for (auto& [key, e] : entries_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    entries_.clear();
    forgetFound();
    keptPixels_ = 0;
}

}  // namespace gf
