// Reading back a texture's pixels and filling a rotated quad of them, blended or added.
#include "engine/sdl/RotatedFill.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The source pixel shown at each pixel centre of a w × h picture whose quad has corner 0 at p0
// and edges e1 (to corner 1) and e2 (to corner 3); transparent outside the quad.
void sampleTurned(const DrawOp& op, float p0x, float p0y, float e1x, float e1y, float e2x, float e2y, int w, int h,
                  std::uint32_t* out) {
    const float det = e1x * e2y - e1y * e2x;
    const float tw = static_cast<float>(op.textureW), th = static_cast<float>(op.textureH);
    const SDL_FPoint t0 = op.v[0].tex_coord, t1 = op.v[1].tex_coord, t3 = op.v[3].tex_coord;
    const float ux = (t1.x - t0.x) * tw, uy = (t3.x - t0.x) * tw, vx = (t1.y - t0.y) * th, vy = (t3.y - t0.y) * th;
    const float u0 = t0.x * tw - static_cast<float>(op.pixelsX), v0 = t0.y * th - static_cast<float>(op.pixelsY);
    const std::uint32_t* src = op.pixels->data();
    const int sw = op.pixelsW, sh = op.pixelsH;
    // s and t (and the source position) change by fixed amounts from one pixel to the next.
    const float dsdx = e2y / det, dtdx = -e1y / det;
    const float dudx = dsdx * ux + dtdx * uy, dvdx = dsdx * vx + dtdx * vy;
    const float maxU = static_cast<float>(sw - 1), maxV = static_cast<float>(sh - 1);
    for (int y = 0; y < h; ++y) {
        const float qx = 0.5f - p0x, qy = static_cast<float>(y) + 0.5f - p0y;
        float sv = (qx * e2y - qy * e2x) / det, tv = (e1x * qy - e1y * qx) / det;
        float u = u0 + sv * ux + tv * uy, v = v0 + sv * vx + tv * vy;
        std::uint32_t* row = out + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x, sv += dsdx, tv += dtdx, u += dudx, v += dvdx) {
            std::uint32_t p = 0;
            if (sv >= 0 && sv < 1 && tv >= 0 && tv < 1) {
                const int ix = static_cast<int>(std::clamp(u, 0.0f, maxU)), iy = static_cast<int>(std::clamp(v, 0.0f, maxV));
                p = src[static_cast<std::size_t>(iy) * sw + ix];
            }
            row[x] = p;
        }
    }
}

}  // namespace

std::size_t RotatedFill::SpriteKeyHash::operator()(const SpriteKey& k) const {
    std::size_t v = std::hash<const void*>()(k.source);
    for (float f : {k.u0, k.v0, k.u1, k.v1, k.u3, k.v3}) v = v * 1000003u ^ std::hash<float>()(f);
    for (int i : {k.w, k.h, k.step, k.mirrored ? 1 : 0}) v = v * 1000003u ^ static_cast<std::size_t>(i);
    return v;
}

bool RotatedFill::turnedSprite(DrawOp& op) {
    if (!op.pixels || (op.mode != SDL_BLENDMODE_BLEND && op.mode != SDL_BLENDMODE_ADD)) return false;
    const SDL_FPoint p0 = op.v[0].position;
    const float e1x = op.v[1].position.x - p0.x, e1y = op.v[1].position.y - p0.y;
    const float e2x = op.v[3].position.x - p0.x, e2y = op.v[3].position.y - p0.y;
    const float w = std::hypot(e1x, e1y), h = std::hypot(e2x, e2y);
    if (w < 0.5f || h < 0.5f || w > kMaxSpriteSide || h > kMaxSpriteSide) return false;
    // Only a rectangle (edges at right angles), one colour at every corner.
    if (std::fabs(e1x * e2x + e1y * e2y) > 0.01f * w * h) return false;
    for (int i = 1; i < 4; ++i) {
        const SDL_Color &a = op.v[0].color, &b = op.v[i].color;
        if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) return false;
    }
    const bool mirrored = e1x * e2y - e1y * e2x > 0;  // edge 2 turns the other way from edge 1
    const float turn = std::atan2(e1y, e1x);
    const float stepAngle = 2 * std::numbers::pi_v<float> / kTurnSteps;
    const int step = (static_cast<int>(std::lround(turn / stepAngle)) % kTurnSteps + kTurnSteps) % kTurnSteps;
    const int iw = std::max(1, static_cast<int>(std::lround(w))), ih = std::max(1, static_cast<int>(std::lround(h)));
    const SpriteKey key{op.pixels.get(), op.v[0].tex_coord.x, op.v[0].tex_coord.y, op.v[1].tex_coord.x,
                        op.v[1].tex_coord.y, op.v[3].tex_coord.x, op.v[3].tex_coord.y, iw, ih, step, mirrored};
    auto it = sprites_.find(key);
    // The turned quad's corners at the step's angle, about the centre of a square of whole pixels.
    const float angle = static_cast<float>(step) * stepAngle, c = std::cos(angle), sn = std::sin(angle);
    const float q1x = c * static_cast<float>(iw), q1y = sn * static_cast<float>(iw);
    const float side = mirrored ? 1.0f : -1.0f;
    const float q2x = -side * sn * static_cast<float>(ih), q2y = side * c * static_cast<float>(ih);
    const int box = static_cast<int>(std::ceil(std::fabs(q1x) + std::fabs(q2x))) + 1;
    const int boxH = static_cast<int>(std::ceil(std::fabs(q1y) + std::fabs(q2y))) + 1;
    if (it == sprites_.end()) {
        const long n = static_cast<long>(box) * boxH;
        if (spritePixels_ + n > kMaxSpritePixels) {
            sprites_.clear();  // a new set of sizes: start over
            spritePixels_ = 0;
        }
        auto out = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(n));
        const float cx = static_cast<float>(box) * 0.5f, cy = static_cast<float>(boxH) * 0.5f;
        sampleTurned(op, cx - (q1x + q2x) * 0.5f, cy - (q1y + q2y) * 0.5f, q1x, q1y, q2x, q2y, box, boxH, out->data());
        it = sprites_.emplace(key, Sprite{std::move(out), op.pixels, box, boxH}).first;
        spritePixels_ += n;
    }
    // Placed with its centre at the nearest whole pixel to the quad's centre.
    const float centreX = p0.x + (e1x + e2x) * 0.5f, centreY = p0.y + (e1y + e2y) * 0.5f;
    op.bounds = {static_cast<int>(std::lround(centreX - static_cast<float>(box) * 0.5f)),
                 static_cast<int>(std::lround(centreY - static_cast<float>(boxH) * 0.5f)), box, boxH};
    op.pixels = it->second.pixels;
    op.pixelsW = box;
    op.pixelsH = boxH;
    op.turned = true;
    return true;
}

bool RotatedFill::blitTurned(const DrawOp& op, const SDL_Rect& clip, SDL_Surface* dst) {
    if (!dst || (dst->format->format != SDL_PIXELFORMAT_ARGB8888 && dst->format->format != SDL_PIXELFORMAT_XRGB8888))
        return false;
    SDL_Rect area{};
    const SDL_Rect whole{0, 0, dst->w, dst->h};
    if (!SDL_IntersectRect(&op.bounds, &clip, &area) || !SDL_IntersectRect(&area, &whole, &area)) return true;
    SDL_RenderFlush(sdl_);  // what SDL was asked to draw before lies below
    const bool locked = SDL_MUSTLOCK(dst) && SDL_LockSurface(dst) == 0;
    if (SDL_MUSTLOCK(dst) && !locked) return false;
    const std::uint32_t cr = op.v[0].color.r, cg = op.v[0].color.g, cb = op.v[0].color.b, ca = op.v[0].color.a;
    const bool add = op.mode == SDL_BLENDMODE_ADD;
    const std::uint32_t* src = op.pixels->data();
    const int w = op.pixelsW;
#if defined(__SSE2__)
    // x × c / 255, rounded, in 16-bit lanes (exact for x, c up to 255).
    auto div255 = [](__m128i v) {
        const __m128i t = _mm_add_epi16(v, _mm_set1_epi16(128));
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i tint = _mm_set_epi16(static_cast<short>(ca), static_cast<short>(cr), static_cast<short>(cg),
                                       static_cast<short>(cb), static_cast<short>(ca), static_cast<short>(cr),
                                       static_cast<short>(cg), static_cast<short>(cb));
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i full = _mm_set1_epi16(255);
    // Two pixels (16-bit lanes) drawn over two of the target.
    auto two = [&](__m128i s, __m128i d) {
        s = div255(_mm_mullo_epi16(s, tint));  // tinted colour, faded alpha
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
        if (add) return _mm_adds_epu16(d, _mm_and_si128(div255(_mm_mullo_epi16(s, a)), colourLanes));
        s = _mm_or_si128(_mm_and_si128(s, colourLanes), alphaLanes);  // the alpha lane: a + da × (1 − a)
        return div255(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))));
    };
#endif
    for (int y = area.y; y < area.y + area.h; ++y) {
        const std::uint32_t* from = src + static_cast<std::size_t>(y - op.bounds.y) * w + (area.x - op.bounds.x);
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * dst->pitch) +
                    area.x;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= area.w; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero)) == 0xffff) continue;  // all transparent
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i lo = two(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
            const __m128i hi = two(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
            // (A pixel whose faded alpha is 0 comes out as it was.)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < area.w; ++x) {
            const std::uint32_t p = from[x];
            if (p < 0x01000000u) continue;
            const std::uint32_t a = ((p >> 24) * ca + 127) / 255;
            if (a == 0) continue;
            const std::uint32_t d = row[x];
            std::uint32_t dr = (d >> 16) & 0xff, dg = (d >> 8) & 0xff, db = d & 0xff, da = d >> 24;
            const std::uint32_t r = (((p >> 16) & 0xff) * cr + 127) / 255, g = (((p >> 8) & 0xff) * cg + 127) / 255,
                                b = ((p & 0xff) * cb + 127) / 255;
            if (add) {
                dr = std::min<std::uint32_t>(255, dr + (r * a + 127) / 255);
                dg = std::min<std::uint32_t>(255, dg + (g * a + 127) / 255);
                db = std::min<std::uint32_t>(255, db + (b * a + 127) / 255);
            } else {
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
