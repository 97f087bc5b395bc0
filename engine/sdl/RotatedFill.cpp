// Reading back a texture's pixels and filling a rotated quad of them, blended or added.
#include "engine/sdl/RotatedFill.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gf {

std::shared_ptr<const std::vector<std::uint32_t>> RotatedFill::pixelsOf(SDL_Texture* t, std::uint64_t id,
                                                                       const SDL_Rect& r) {
    const Key key{id, r.x, r.y, r.w, r.h};
    auto it = pixels_.find(key);
    if (it != pixels_.end()) return it->second;
    const long n = static_cast<long>(r.w) * r.h;
    if (n <= 0 || n > kMaxPixels) return nullptr;
    if (keptPixels_ + n > kMaxKeptPixels) {
        pixels_.clear();  // textures shown rotated are few: start over rather than track use
        keptPixels_ = 0;
    }
    // A software texture's pixels cannot be read directly: copy them into a target of their
    // own size and read that back.
    auto out = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(n));
    SDL_Texture* target = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, r.w, r.h);
    if (!target) return nullptr;
    SDL_Texture* previous = SDL_GetRenderTarget(sdl_);
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(t, &mode);
    bool ok = SDL_SetRenderTarget(sdl_, target) == 0;
    if (ok) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
        ok = SDL_RenderCopy(sdl_, t, &r, nullptr) == 0 &&
             SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, out->data(), r.w * 4) == 0;
        SDL_SetTextureBlendMode(t, mode);
        SDL_SetRenderTarget(sdl_, previous);
    }
    SDL_DestroyTexture(target);
    if (!ok) return nullptr;
    keptPixels_ += n;
    pixels_.emplace(key, out);
    return out;
}

bool RotatedFill::fill(const DrawOp& op, const SDL_Rect& clip, SDL_Surface* dst) {
    if (!dst || (dst->format->format != SDL_PIXELFORMAT_ARGB8888 && dst->format->format != SDL_PIXELFORMAT_XRGB8888))
        return false;
    if (op.mode != SDL_BLENDMODE_BLEND && op.mode != SDL_BLENDMODE_ADD) return false;
    SDL_Rect area{};
    const SDL_Rect whole{0, 0, dst->w, dst->h};
    if (!SDL_IntersectRect(&op.bounds, &clip, &area) || !SDL_IntersectRect(&area, &whole, &area)) return true;
    // Where the quad is: corner 0 and the edges to corners 1 and 3, in pixels.
    const SDL_FPoint p0 = op.v[0].position;
    const float e1x = op.v[1].position.x - p0.x, e1y = op.v[1].position.y - p0.y;
    const float e2x = op.v[3].position.x - p0.x, e2y = op.v[3].position.y - p0.y;
    const float det = e1x * e2y - e1y * e2x;
    if (std::fabs(det) < 1e-6f) return true;  // covers no pixel
    // A pixel centre q is at s × edge 1 + t × edge 2 from corner 0: s and t, and the source
    // pixel shown there, change by fixed amounts from one pixel to the next.
    const float dsdx = e2y / det, dtdx = -e1y / det;
    const float tw = static_cast<float>(op.textureW), th = static_cast<float>(op.textureH);
    const SDL_FPoint t0 = op.v[0].tex_coord, t1 = op.v[1].tex_coord, t3 = op.v[3].tex_coord;
    const float ux = (t1.x - t0.x) * tw, uy = (t3.x - t0.x) * tw;  // source x per unit of s and of t
    const float vx = (t1.y - t0.y) * th, vy = (t3.y - t0.y) * th;
    const float u0 = t0.x * tw - static_cast<float>(op.pixelsX), v0 = t0.y * th - static_cast<float>(op.pixelsY);
    const std::uint32_t* src = op.pixels->data();
    const int sw = op.pixelsW, sh = op.pixelsH;
    const std::uint32_t cr = op.v[0].color.r, cg = op.v[0].color.g, cb = op.v[0].color.b, ca = op.v[0].color.a;
    const bool add = op.mode == SDL_BLENDMODE_ADD;
    SDL_RenderFlush(sdl_);  // what SDL was asked to draw before lies below
    const bool locked = SDL_MUSTLOCK(dst) && SDL_LockSurface(dst) == 0;
    if (SDL_MUSTLOCK(dst) && !locked) return false;
    // The source pixel under a pixel centre moves by fixed amounts from one pixel to the next.
    const float dudx = dsdx * ux + dtdx * uy, dvdx = dsdx * vx + dtdx * vy;
    const float maxU = static_cast<float>(sw - 1), maxV = static_cast<float>(sh - 1);
    for (int y = area.y; y < area.y + area.h; ++y) {
        const float qx = static_cast<float>(area.x) + 0.5f - p0.x, qy = static_cast<float>(y) + 0.5f - p0.y;
        float sv = (qx * e2y - qy * e2x) / det, tv = (e1x * qy - e1y * qx) / det;
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * dst->pitch);
        // Only the pixels of the row where both s and t may lie in [0, 1) are visited (a pixel
        // to spare at each end; each is still tested): the quad, not its bounding box.
        float lo = 0, hi = static_cast<float>(area.w);
        for (const auto& [start, step] : {std::pair{sv, dsdx}, std::pair{tv, dtdx}}) {
            if (step == 0) {
                if (start < 0 || start >= 1) hi = lo;
                continue;
            }
            float a = -start / step, b = (1.0f - start) / step;
            if (a > b) std::swap(a, b);
            lo = std::max(lo, a - 2);
            hi = std::min(hi, b + 2);
        }
        if (!(hi > lo)) continue;
        const int skip = static_cast<int>(lo), end = area.x + static_cast<int>(hi);
        sv += dsdx * static_cast<float>(skip);
        tv += dtdx * static_cast<float>(skip);
        float u = u0 + sv * ux + tv * uy, v = v0 + sv * vx + tv * vy;
        for (int x = area.x + skip; x < end; ++x, sv += dsdx, tv += dtdx, u += dudx, v += dvdx) {
            if (sv < 0 || sv >= 1 || tv < 0 || tv >= 1) continue;
            const int ix = static_cast<int>(std::clamp(u, 0.0f, maxU)), iy = static_cast<int>(std::clamp(v, 0.0f, maxV));
            const std::uint32_t p = src[static_cast<std::size_t>(iy) * sw + ix];
            if (p < 0x01000000u) continue;  // transparent
            const std::uint32_t a = ((p >> 24) * ca + 127) / 255;
            if (a == 0) continue;
            const std::uint32_t d = row[x];
            std::uint32_t dr = (d >> 16) & 0xff, dg = (d >> 8) & 0xff, db = d & 0xff, da = d >> 24;
            if (add) {
                dr = std::min<std::uint32_t>(255, dr + ((((p >> 16) & 0xff) * cr + 127) / 255 * a + 127) / 255);
                dg = std::min<std::uint32_t>(255, dg + ((((p >> 8) & 0xff) * cg + 127) / 255 * a + 127) / 255);
                db = std::min<std::uint32_t>(255, db + (((p & 0xff) * cb + 127) / 255 * a + 127) / 255);
            } else {
                const std::uint32_t r = (((p >> 16) & 0xff) * cr + 127) / 255, g = (((p >> 8) & 0xff) * cg + 127) / 255,
                                    b = ((p & 0xff) * cb + 127) / 255;
                dr = (r * a + dr * (255 - a) + 127) / 255;
                dg = (g * a + dg * (255 - a) + 127) / 255;
                db = (b * a + db * (255 - a) + 127) / 255;
                da = a + (da * (255 - a) + 127) / 255;
            }
            row[x] = da << 24 | dr << 16 | dg << 8 | db;
        }
    }
    if (locked) SDL_UnlockSurface(dst);
    return true;
}

}  // namespace gf
