// The SDL2 drawing backend.
#include "engine/sdl/SdlRenderer.h"

#include "engine/render/SdlPictureDecoder.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/assets/FileSystem.h"
#include "engine/assets/Texture.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/View.h"

namespace gf {

namespace {

// What a Texture's backend slot holds once this renderer has drawn it.
struct SdlTextureSlot {
    SDL_Texture* texture = nullptr;
    std::weak_ptr<int> owner;  // the renderer that made `texture`; expired once it is gone
    bool failed = false;       // the file could not be decoded: it draws as nothing, logged once
    bool opaque = false;       // the file has no alpha: every pixel is fully opaque
    std::uint64_t id = 0;      // names `texture` in the renderer's cache of stretched copies
    ~SdlTextureSlot() { release(); }
    void release() {
        // A destroyed renderer has already freed its textures.
        if (texture && !owner.expired()) SDL_DestroyTexture(texture);
        texture = nullptr;
    }
};

// Text textures kept before the cache starts over (a screen shows a few dozen strings).
constexpr std::size_t kMaxTexts = 512;

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void initImageDecoders() {
    static bool done = false;
    if (done) return;
    done = true;
    int want = IMG_INIT_PNG | IMG_INIT_JPG;
    if ((IMG_Init(want) & want) != want)
        logPrint(LogPriority::Warn, "render", "image decoders incomplete: %s", IMG_GetError());
}

SDL_Color toSdl(Color4B c) { return {c.r, c.g, c.b, c.a}; }

// Every SDL texture this renderer makes gets an id of its own: a freed texture's address may
// be given to the next one, and a frame is compared with the last by what it draws.
std::uint64_t newTextureId() {
    static std::uint64_t next = 0;
    return ++next;
}

bool sameColor(const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The whole pixels a rectangle of fractional pixel edges may touch, with a pixel to spare for
// the renderer's rounding and filtering.
SDL_Rect coverOf(float left, float top, float right, float bottom) {
    const int x0 = static_cast<int>(std::floor(left)) - 1, y0 = static_cast<int>(std::floor(top)) - 1;
    const int x1 = static_cast<int>(std::ceil(right)) + 1, y1 = static_cast<int>(std::ceil(bottom)) + 1;
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

bool SdlRenderer::Op::sameAs(const Op& o) const {
    if (kind != o.kind || textureId != o.textureId || mode != o.mode || !sameColor(color, o.color)) return false;
    switch (kind) {
        case Kind::Copy:
            return src.x == o.src.x && src.y == o.src.y && src.w == o.src.w && src.h == o.src.h && dst.x == o.dst.x &&
                   dst.y == o.dst.y && dst.w == o.dst.w && dst.h == o.dst.h && flip == o.flip;
        case Kind::Triangles:
            for (int i = 0; i < 4; ++i) {
                const SDL_Vertex &a = v[i], &b = o.v[i];
                if (a.position.x != b.position.x || a.position.y != b.position.y || a.tex_coord.x != b.tex_coord.x ||
                    a.tex_coord.y != b.tex_coord.y || !sameColor(a.color, b.color))
                    return false;
            }
            return true;
        case Kind::Fill: return true;
    }
    return false;
}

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

SdlRenderer::SdlRenderer(SDL_Renderer* sdl, SDL_Surface* surface, SDL_Window* window, const View& view)
    : sdl_(sdl), surface_(surface), window_(window), view_(view), token_(std::make_shared<int>(0)) {
    initImageDecoders();
    // From now on every picture the game names is decoded ahead, off the frame that draws it.
    TextureCache::setAddedHook([](const Texture& t) { SdlPictureDecoder::instance().request(t.path()); });
    ttf_ = TTF_Init() == 0;
    if (!ttf_) logPrint(LogPriority::Warn, "render", "no text drawing: %s", TTF_GetError());
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdl_, &info) == 0) {
        driver_ = info.name ? info.name : "";
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || driver_ == "software";
    }
}

bool SdlRenderer::gpuAvailable() {
#ifdef __linux__
    // Every GPU the kernel drives has a render node; without one (a server, a container, a
    // virtual display) there is none to use.
    for (int n = 128; n < 192; ++n)
        if (::access(("/dev/dri/renderD" + std::to_string(n)).c_str(), F_OK) == 0) return true;
    return false;
#else
    return true;
#endif
}

std::unique_ptr<SdlRenderer> SdlRenderer::createForWindow(SDL_Window* window, const View& view, bool vsync) {
    Uint32 flags = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    SDL_Renderer* sdl = nullptr;
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if ((!chosen || !*chosen) && !gpuAvailable()) {
        // Without a GPU an "accelerated" renderer is OpenGL rasterized on the CPU: several times
        // the CPU of SDL's own software renderer and some 90 MiB more memory. The software
        // renderer then draws straight into the window's shared-memory image, not through a
        // texture of yet another (OpenGL) renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdl = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_SOFTWARE);
    }
    if (!sdl) sdl = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_ACCELERATED);
    if (!sdl) sdl = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_SOFTWARE);
    if (!sdl) sdl = SDL_CreateRenderer(window, -1, 0);
    if (!sdl) {
        logPrint(LogPriority::Error, "render", "cannot draw into the window: %s", SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(sdl, nullptr, window, view));
}

std::unique_ptr<SdlRenderer> SdlRenderer::createOffscreen(const View& view, int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        logPrint(LogPriority::Error, "render", "cannot make a %dx%d surface: %s", width, height, SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    if (!sdl) {
        logPrint(LogPriority::Error, "render", "cannot draw offscreen: %s", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(sdl, surface, nullptr, view));
}

SdlRenderer::~SdlRenderer() {
    token_.reset();  // textures of this renderer now know they are gone with it
    clearTextCache();
    clearStretched();
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    fonts_.clear();
    if (ttf_) TTF_Quit();
    SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
}

void SdlRenderer::outputSize(int& width, int& height) const {
    width = height = 0;
    SDL_GetRendererOutputSize(sdl_, &width, &height);
}

SDL_FPoint SdlRenderer::toPixels(Vec2 d) const {
    float s = view_.getScale();
    return {d.x * s, view_.getFrameSize().height - d.y * s};
}

void SdlRenderer::beginFrame() { ops_.clear(); }

void SdlRenderer::endFrame() {
    ++frames_;
    int width = 0, height = 0;
    outputSize(width, height);
    // A software target keeps what was drawn into it; a GPU's back buffer is undefined once
    // shown, so there every frame is drawn whole.
    const bool keeps = software_ && partial_;
    const bool whole = !keeps || fullNext_ || width != lastWidth_ || height != lastHeight_ || !(clear_ == lastClear_) ||
                       !findChanges(width, height);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, clear_.r, clear_.g, clear_.b, clear_.a);
    if (whole) {
        SDL_RenderClear(sdl_);
        const SDL_Rect all{0, 0, width, height};
        for (const Op& op : ops_) run(op, all);
        lastFramePixels_ = static_cast<long>(width) * height;
    } else {
        // Each changed rectangle is cleared and everything that reaches into it drawn again,
        // clipped to it, in the frame's order: the same pixels as drawing the frame whole.
        lastFramePixels_ = 0;
        for (const SDL_Rect& r : changedRects_) {
            SDL_RenderSetClipRect(sdl_, &r);
            SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(sdl_, clear_.r, clear_.g, clear_.b, clear_.a);
            SDL_RenderFillRect(sdl_, &r);
            for (const Op& op : ops_)
                if (SDL_HasIntersection(&op.bounds, &r)) run(op, r);
            lastFramePixels_ += static_cast<long>(r.w) * r.h;
        }
        SDL_RenderSetClipRect(sdl_, nullptr);
    }
    fullNext_ = false;
    lastWidth_ = width;
    lastHeight_ = height;
    lastClear_ = clear_;
    if (!capturePath_.empty()) writeCapture();
    if (window_) {
        if (whole) {
            SDL_RenderPresent(sdl_);
        } else if (!changedRects_.empty()) {
            // Only the changed rectangles of the window's image go to the screen.
            SDL_RenderFlush(sdl_);
            SDL_UpdateWindowSurfaceRects(window_, changedRects_.data(), static_cast<int>(changedRects_.size()));
        }
    }
    ops_.swap(lastOps_);
    if (frames_ % kStretchKeepFrames == 0) dropUnusedStretched();
    if (clearTextsAfterFrame_) {
        clearTextsAfterFrame_ = false;
        clearTextCache();
    }
}

bool SdlRenderer::findChanges(int width, int height) {
    changedRects_.clear();
    if (width <= 0 || height <= 0) return false;
    cellCols_ = (width + kCell - 1) / kCell;
    cellRows_ = (height + kCell - 1) / kCell;
    changedCells_.assign(static_cast<std::size_t>(cellCols_) * cellRows_, 0);
    // The two frames' operations are walked side by side. Equal ones are the same drawing;
    // where they differ, a short look ahead in either frame finds operations added or left
    // out (a tile's glint shown on every tile of a colour adds one operation after each), and
    // everything passed over is changed, in the old frame and in the new.
    const std::size_t n = ops_.size(), m = lastOps_.size();
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && ops_[i].sameAs(lastOps_[j])) {
            ++i, ++j;
            continue;
        }
        std::size_t skipNew = 0, skipOld = 0;
        bool found = false;
        for (std::size_t k = 1; k <= kLookAhead && !found; ++k) {
            if (j < m && i + k < n && ops_[i + k].sameAs(lastOps_[j])) {
                skipNew = k, found = true;
            } else if (i < n && j + k < m && ops_[i].sameAs(lastOps_[j + k])) {
                skipOld = k, found = true;
            }
        }
        if (!found) skipNew = i < n ? 1 : 0, skipOld = j < m ? 1 : 0;
        for (; skipNew > 0; --skipNew) markChanged(ops_[i++].bounds);
        for (; skipOld > 0; --skipOld) markChanged(lastOps_[j++].bounds);
    }
    // Rows of changed cells become rectangles, stacked where rows repeat the same run.
    long cells = 0;
    std::vector<std::size_t> open, next;
    for (int row = 0; row < cellRows_; ++row) {
        next.clear();
        for (int col = 0; col < cellCols_;) {
            if (!changedCells_[static_cast<std::size_t>(row) * cellCols_ + col]) {
                ++col;
                continue;
            }
            int end = col;
            while (end < cellCols_ && changedCells_[static_cast<std::size_t>(row) * cellCols_ + end]) ++end;
            cells += end - col;
            const SDL_Rect run{col * kCell, row * kCell, std::min(end * kCell, width) - col * kCell,
                               std::min((row + 1) * kCell, height) - row * kCell};
            auto above = std::find_if(open.begin(), open.end(), [&](std::size_t k) {
                return changedRects_[k].x == run.x && changedRects_[k].w == run.w;
            });
            if (above != open.end()) {
                changedRects_[*above].h = run.y + run.h - changedRects_[*above].y;
                next.push_back(*above);
            } else {
                next.push_back(changedRects_.size());
                changedRects_.push_back(run);
            }
            col = end;
        }
        open.swap(next);
    }
    // When most of the target changed, drawing it whole costs less than many clipped passes.
    return cells * kCell * kCell * 2 < static_cast<long>(width) * height;
}

void SdlRenderer::markChanged(const SDL_Rect& r) {
    if (r.w <= 0 || r.h <= 0 || r.x + r.w <= 0 || r.y + r.h <= 0) return;
    const int c0 = std::max(0, r.x / kCell), r0 = std::max(0, r.y / kCell);
    const int c1 = std::min(cellCols_ - 1, (r.x + r.w - 1) / kCell), r1 = std::min(cellRows_ - 1, (r.y + r.h - 1) / kCell);
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) changedCells_[static_cast<std::size_t>(row) * cellCols_ + col] = 1;
}

void SdlRenderer::run(const Op& op, const SDL_Rect& clip) {
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    if (op.pixels && fillTurned(op, clip)) return;
    switch (op.kind) {
        case Op::Kind::Copy:
            SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
            SDL_SetTextureAlphaMod(op.texture, op.color.a);
            SDL_SetTextureBlendMode(op.texture, op.mode);
            SDL_RenderCopyExF(sdl_, op.texture, &op.src, &op.dst, 0.0, nullptr, static_cast<SDL_RendererFlip>(op.flip));
            // The triangles carry their colour in the vertices; the texture's own stays neutral.
            SDL_SetTextureColorMod(op.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(op.texture, 255);
            break;
        case Op::Kind::Triangles:
            if (op.texture)
                SDL_SetTextureBlendMode(op.texture, op.mode);
            else
                SDL_SetRenderDrawBlendMode(sdl_, op.mode);
            SDL_RenderGeometry(sdl_, op.texture, op.v, 4, kIndices, 6);
            break;
        case Op::Kind::Fill:
            SDL_SetRenderDrawBlendMode(sdl_, op.mode);
            SDL_SetRenderDrawColor(sdl_, op.color.r, op.color.g, op.color.b, op.color.a);
            SDL_RenderFillRect(sdl_, nullptr);
            break;
    }
}

std::shared_ptr<const std::vector<std::uint32_t>> SdlRenderer::pixelsOf(SDL_Texture* t, std::uint64_t id,
                                                                      const SDL_Rect& r) {
    const PixelsKey key{id, r.x, r.y, r.w, r.h};
    auto it = pixels_.find(key);
    if (it != pixels_.end()) return it->second;
    const long n = static_cast<long>(r.w) * r.h;
    if (n <= 0 || n > kMaxTurnedPixels) return nullptr;
    if (pixelsKept_ + n > kMaxPixelsKept) {
        pixels_.clear();  // pictures shown turned are few: start over rather than track use
        pixelsKept_ = 0;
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
    pixelsKept_ += n;
    pixels_.emplace(key, out);
    return out;
}

bool SdlRenderer::fillTurned(const Op& op, const SDL_Rect& clip) {
    SDL_Surface* dst = surface_ ? surface_ : (window_ ? SDL_GetWindowSurface(window_) : nullptr);
    if (!dst || (dst->format->format != SDL_PIXELFORMAT_ARGB8888 && dst->format->format != SDL_PIXELFORMAT_XRGB8888))
        return false;
    if (op.mode != SDL_BLENDMODE_BLEND && op.mode != SDL_BLENDMODE_ADD) return false;
    SDL_Rect area{};
    const SDL_Rect target{0, 0, dst->w, dst->h};
    if (!SDL_IntersectRect(&op.bounds, &clip, &area) || !SDL_IntersectRect(&area, &target, &area)) return true;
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
    for (int y = area.y; y < area.y + area.h; ++y) {
        const float qx = static_cast<float>(area.x) + 0.5f - p0.x, qy = static_cast<float>(y) + 0.5f - p0.y;
        float sv = (qx * e2y - qy * e2x) / det, tv = (e1x * qy - e1y * qx) / det;
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * dst->pitch);
        for (int x = area.x; x < area.x + area.w; ++x, sv += dsdx, tv += dtdx) {
            if (sv < 0 || sv >= 1 || tv < 0 || tv >= 1) continue;
            const int ix = std::clamp(static_cast<int>(u0 + sv * ux + tv * uy), 0, sw - 1);
            const int iy = std::clamp(static_cast<int>(v0 + sv * vx + tv * vy), 0, sh - 1);
            const std::uint32_t p = src[static_cast<std::size_t>(iy) * sw + ix];
            const std::uint32_t a = ((p >> 24) * ca + 127) / 255;
            if (a == 0) continue;
            const std::uint32_t r = (((p >> 16) & 0xff) * cr + 127) / 255, g = (((p >> 8) & 0xff) * cg + 127) / 255,
                                b = ((p & 0xff) * cb + 127) / 255;
            const std::uint32_t d = row[x];
            std::uint32_t dr = (d >> 16) & 0xff, dg = (d >> 8) & 0xff, db = d & 0xff, da = d >> 24;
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

void SdlRenderer::addTriangles(SDL_Texture* texture, std::uint64_t id, SDL_BlendMode mode, const SDL_Vertex (&v)[4],
                               const Affine& world) {
    Op op;
    op.kind = Op::Kind::Triangles;
    op.texture = texture;
    op.textureId = id;
    op.mode = mode;
    std::copy(std::begin(v), std::end(v), std::begin(op.v));
    // SDL's software renderer draws an axis-aligned quad as a plain copy, and gets a quarter
    // turn wrong that way (it shows the picture mirrored instead). A thousandth of a pixel off
    // square keeps it on the triangle path, which maps the texture exactly.
    if (std::fabs(world.a) < 1e-6f && std::fabs(world.d) < 1e-6f) op.v[2].position.x += 1e-3f;
    float left = op.v[0].position.x, right = left, top = op.v[0].position.y, bottom = top;
    for (const SDL_Vertex& p : op.v) {
        left = std::min(left, p.position.x);
        right = std::max(right, p.position.x);
        top = std::min(top, p.position.y);
        bottom = std::max(bottom, p.position.y);
    }
    op.bounds = coverOf(left, top, right, bottom);
    ops_.push_back(op);
}

void SdlRenderer::captureNextFrame(const std::string& path) {
    capturePath_ = path;
    captureDone_ = false;
    captureError_.clear();
}

void SdlRenderer::writeCapture() {
    SurfacePtr frame = copyFrame();
    captureError_ = frame ? savePng(frame.get(), capturePath_) : std::string("cannot read the frame: ") + SDL_GetError();
    captureDone_ = true;
    capturePath_.clear();
}

SurfacePtr SdlRenderer::copyFrame() {
    int w = 0, h = 0;
    outputSize(w, h);
    if (w <= 0 || h <= 0) return nullptr;
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!out) return nullptr;
    SDL_RenderFlush(sdl_);
    if (surface_) {
        SDL_BlitSurface(surface_, nullptr, out.get(), nullptr);
        return out;
    }
    if (SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, out->pixels, out->pitch) != 0) return nullptr;
    return out;
}

SDL_Texture* SdlRenderer::textureFor(const Texture& texture) {
    // The texture cache owns Texture objects; the slot rides along in their backend pointer.
    auto& holder = const_cast<Texture&>(texture).backend;
    if (!holder) holder = std::make_shared<SdlTextureSlot>();
    auto* slot = static_cast<SdlTextureSlot*>(holder.get());
    if (slot->failed) return nullptr;
    if (slot->texture && slot->owner.lock() == token_) return slot->texture;
    slot->release();
    DecodedPicture picture = SdlPictureDecoder::instance().take(texture.path());
    SDL_Surface* pixels = picture.pixels;
    if (!pixels) {
        slot->failed = true;
        logPrint(LogPriority::Error, "render", "cannot decode \"%s\": %s", texture.path().c_str(), picture.error.c_str());
        return nullptr;
    }
    slot->opaque = picture.opaque;
    SDL_Texture* t = SDL_CreateTextureFromSurface(sdl_, pixels);
    SDL_FreeSurface(pixels);
    if (!t) {
        logPrint(LogPriority::Error, "render", "cannot upload \"%s\": %s", texture.path().c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    slot->id = newTextureId();
    slot->texture = t;
    slot->owner = token_;
    return t;
}

void SdlRenderer::drawTexture(const Texture& texture, const Rect& source, const Affine& world, Size size,
                              Color4B tint, BlendMode blend) {
    if (tint.a == 0 || size.width == 0 || size.height == 0) return;
    SDL_Texture* t = textureFor(texture);
    if (!t) return;
    int tw = 0, th = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
    if (tw <= 0 || th <= 0) return;
    float u0 = source.minX() / static_cast<float>(tw), u1 = source.maxX() / static_cast<float>(tw);
    float vTop = source.minY() / static_cast<float>(th), vBottom = source.maxY() / static_cast<float>(th);
    const auto* slot = static_cast<const SdlTextureSlot*>(texture.backend.get());
    if (drawUpright(t, slot->id, slot->opaque, source, world, size, tint, blend)) return;
    SDL_Color c = toSdl(tint);
    // Local (0,0) is the quad's bottom-left, which shows the bottom of the source rectangle.
    SDL_Vertex v[4] = {
        {toPixels(world.apply({0, 0})), c, {u0, vBottom}},
        {toPixels(world.apply({size.width, 0})), c, {u1, vBottom}},
        {toPixels(world.apply({size.width, size.height})), c, {u1, vTop}},
        {toPixels(world.apply({0, size.height})), c, {u0, vTop}},
    };
    addTriangles(t, slot->id, blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND, v, world);
    // SDL's software renderer fills triangles pixel by pixel at some 17 ns a pixel; a turned
    // picture of ours (sparks, rays) is filled by our own loop from its pixels, read back once.
    if (software_ && ownTurnedFill_) {
        const int x0 = static_cast<int>(std::floor(source.minX())), y0 = static_cast<int>(std::floor(source.minY()));
        const int x1 = static_cast<int>(std::ceil(source.maxX())), y1 = static_cast<int>(std::ceil(source.maxY()));
        const SDL_Rect r{std::max(0, x0), std::max(0, y0), std::min(tw, x1) - std::max(0, x0), std::min(th, y1) - std::max(0, y0)};
        if (r.w > 0 && r.h > 0) {
            if (auto px = pixelsOf(t, slot->id, r)) {
                Op& op = ops_.back();
                op.pixels = std::move(px);
                op.pixelsX = r.x, op.pixelsY = r.y, op.pixelsW = r.w, op.pixelsH = r.h;
                op.textureW = tw, op.textureH = th;
            }
        }
    }
}

SDL_Texture* SdlRenderer::stretchedCopy(SDL_Texture* t, std::uint64_t id, const SDL_Rect& src, int w, int h,
                                        std::uint64_t& copyId) {
    if (!software_ || id == 0 || (w == src.w && h == src.h)) return nullptr;
    const StretchKey key{id, src.x, src.y, src.w, src.h, w, h};
    auto it = stretched_.find(key);
    if (it == stretched_.end()) {
        // The first time a size is asked for it is only noted: sizes that change every frame
        // (a number shrinking on its way) would never be asked for again.
        if (stretched_.size() < kMaxStretched) stretched_.emplace(key, StretchEntry{nullptr, frames_, false});
        return nullptr;
    }
    StretchEntry& e = it->second;
    e.lastFrame = frames_;
    copyId = e.id;
    if (e.texture || e.failed) return e.texture;
    const long pixels = static_cast<long>(w) * h;
    if (pixels > kMaxStretchPixels || stretchedPixels_ + pixels > kMaxStretchedPixels) return nullptr;
    e.failed = true;  // until it is made
    SDL_Texture* out = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!out) return nullptr;
    SDL_Texture* target = SDL_GetRenderTarget(sdl_);
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(t, &mode);
    if (SDL_SetRenderTarget(sdl_, out) != 0) {
        SDL_DestroyTexture(out);
        return nullptr;
    }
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
    e.texture = out;
    e.id = copyId = newTextureId();
    e.failed = false;
    stretchedPixels_ += pixels;
    return out;
}

void SdlRenderer::dropUnusedStretched() {
    for (auto it = stretched_.begin(); it != stretched_.end();) {
        if (frames_ - it->second.lastFrame > kStretchKeepFrames) {
            if (it->second.texture) {
                SDL_DestroyTexture(it->second.texture);
                stretchedPixels_ -= static_cast<long>(it->first.w) * it->first.h;
            }
            it = stretched_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::clearStretched() {
    for (auto& [key, e] : stretched_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    stretched_.clear();
    stretchedPixels_ = 0;
}

bool SdlRenderer::drawUpright(SDL_Texture* t, std::uint64_t id, bool opaque, const Rect& source, const Affine& world,
                              Size size, Color4B tint, BlendMode blend) {
    // Only a quad neither turned nor sheared, showing whole texture pixels, is a plain copy.
    if (world.b != 0 || world.c != 0 || world.a == 0 || world.d == 0) return false;
    const float sx = source.minX(), sy = source.minY(), sw = source.size.width, sh = source.size.height;
    if (sx != std::floor(sx) || sy != std::floor(sy) || sw != std::floor(sw) || sh != std::floor(sh) || sw <= 0 ||
        sh <= 0)
        return false;
    SDL_FPoint p0 = toPixels(world.apply({0, 0})), p1 = toPixels(world.apply({size.width, size.height}));
    // Edges rounded to whole pixels: a pixel is covered when its centre is inside, as with the
    // triangles, and neighbouring quads meet without a gap.
    const float left = std::round(std::min(p0.x, p1.x)), right = std::round(std::max(p0.x, p1.x));
    const float top = std::round(std::min(p0.y, p1.y)), bottom = std::round(std::max(p0.y, p1.y));
    if (right <= left || bottom <= top) return true;  // covers no pixel centre
    // Local (0,0) is the bottom-left and shows the bottom of the source: drawn upright when it
    // lands left of and below (larger pixel y than) the opposite corner.
    int flip = SDL_FLIP_NONE;
    if (p1.x < p0.x) flip |= SDL_FLIP_HORIZONTAL;
    if (p1.y > p0.y) flip |= SDL_FLIP_VERTICAL;
    SDL_Rect src{static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sw), static_cast<int>(sh)};
    SDL_FRect dst{left, top, right - left, bottom - top};
    // SDL's software renderer stretches a blended copy through temporary surfaces each time; a
    // picture shown at the same size frame after frame is stretched once and then copied.
    Op op;
    op.textureId = id;
    std::uint64_t copyId = 0;
    if (SDL_Texture* ready = stretchedCopy(t, id, src, static_cast<int>(dst.w), static_cast<int>(dst.h), copyId)) {
        t = ready;
        op.textureId = copyId;
        src = {0, 0, static_cast<int>(dst.w), static_cast<int>(dst.h)};
    }
    op.kind = Op::Kind::Copy;
    op.texture = t;
    op.color = toSdl(tint);
    // An opaque picture drawn at full opacity covers what is below: a copy without blending
    // gives the same pixels.
    op.mode = blend == BlendMode::Additive ? SDL_BLENDMODE_ADD
              : opaque && tint.a == 255    ? SDL_BLENDMODE_NONE
                                           : SDL_BLENDMODE_BLEND;
    op.src = src;
    op.dst = dst;
    op.flip = flip;
    op.bounds = coverOf(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
    ops_.push_back(op);
    return true;
}

void SdlRenderer::drawRect(const Affine& world, Size size, Color4B color) {
    if (color.a == 0 || size.width == 0 || size.height == 0) return;
    SDL_Color c = toSdl(color);
    SDL_Vertex v[4] = {
        {toPixels(world.apply({0, 0})), c, {0, 0}},
        {toPixels(world.apply({size.width, 0})), c, {0, 0}},
        {toPixels(world.apply({size.width, size.height})), c, {0, 0}},
        {toPixels(world.apply({0, size.height})), c, {0, 0}},
    };
    addTriangles(nullptr, 0, SDL_BLENDMODE_BLEND, v, world);
}

void SdlRenderer::drawOverlay(Color4B color) {
    if (color.a == 0) return;
    Op op;
    op.kind = Op::Kind::Fill;
    op.mode = SDL_BLENDMODE_BLEND;
    op.color = toSdl(color);
    int w = 0, h = 0;
    outputSize(w, h);
    op.bounds = {0, 0, w, h};
    ops_.push_back(op);
}

TTF_Font* SdlRenderer::fontFor(int pixelSize) {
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

const SdlRenderer::TextEntry* SdlRenderer::textFor(const std::string& text, int pixelSize) {
    std::string key = std::to_string(pixelSize) + '\n' + text;
    auto it = texts_.find(key);
    if (it != texts_.end()) return &it->second;
    TTF_Font* font = fontFor(pixelSize);
    if (!font) return nullptr;
    // White glyphs; the vertex colour tints them.
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    TextEntry e;
    e.texture = SDL_CreateTextureFromSurface(sdl_, s);
    e.id = newTextureId();
    e.width = s->w;
    e.height = s->h;
    SDL_FreeSurface(s);
    if (!e.texture) return nullptr;
    SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    // The frame's operations may still name cached texts: the cache starts over once it is drawn.
    if (texts_.size() >= kMaxTexts) clearTextsAfterFrame_ = true;
    return &texts_.emplace(std::move(key), e).first->second;
}

void SdlRenderer::clearTextCache() {
    for (auto& [key, e] : texts_) SDL_DestroyTexture(e.texture);
    texts_.clear();
}

void SdlRenderer::drawText(const std::string& text, float fontSize, const Affine& world, Size box, Color4B color,
                           int align) {
    if (text.empty() || color.a == 0 || fontSize <= 0) return;
    float scale = view_.getScale();
    if (scale <= 0) return;
    int pixelSize = std::clamp(static_cast<int>(std::lround(fontSize * scale)), 1, 512);
    const TextEntry* e = textFor(text, pixelSize);
    if (!e) return;
    // The rendered line in design units, placed in the box by `align`, centred vertically.
    float w = static_cast<float>(e->width) / scale, h = static_cast<float>(e->height) / scale;
    float x = align == 1 ? (box.width - w) * 0.5f : align == 2 ? box.width - w : 0.0f;
    float y = (box.height - h) * 0.5f;
    Affine at = world * Affine{1, 0, 0, 1, x, y};
    SDL_Color c = toSdl(color);
    SDL_Vertex v[4] = {
        {toPixels(at.apply({0, 0})), c, {0, 1}},
        {toPixels(at.apply({w, 0})), c, {1, 1}},
        {toPixels(at.apply({w, h})), c, {1, 0}},
        {toPixels(at.apply({0, h})), c, {0, 0}},
    };
    addTriangles(e->texture, e->id, SDL_BLENDMODE_BLEND, v, at);
}

SurfacePtr renderSceneToSurface(Engine& engine, int width, int height) {
    View& view = engine.getView();
    Size old = view.getFrameSize();
    view.setFrameSize({static_cast<float>(width), static_cast<float>(height)});
    SurfacePtr out;
    if (auto r = SdlRenderer::createOffscreen(view, width, height)) {
        Renderer* previous = engine.getRenderer();
        engine.setRenderer(r.get());
        engine.drawFrame();
        engine.setRenderer(previous);
        out = r->copyFrame();
    }
    view.setFrameSize(old);
    // The frame drawn here is not on the real target: let it draw its own.
    Node::markSceneChanged();
    return out;
}

Color4B pixelAt(const SDL_Surface* surface, int x, int y) {
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return {0, 0, 0, 0};
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    int bpp = surface->format->BytesPerPixel;
    Uint32 value = 0;
    const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * bpp;
    switch (bpp) {
        case 1: value = *p; break;
        case 2: value = *reinterpret_cast<const Uint16*>(p); break;
        case 3: value = SDL_BYTEORDER == SDL_BIG_ENDIAN ? (p[0] << 16 | p[1] << 8 | p[2]) : (p[0] | p[1] << 8 | p[2] << 16); break;
        default: value = *reinterpret_cast<const Uint32*>(p); break;
    }
    Color4B c;
    SDL_GetRGBA(value, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

std::string savePng(SDL_Surface* surface, const std::string& path) {
    if (!surface) return "no frame to write";
    initImageDecoders();
    if (IMG_SavePNG(surface, path.c_str()) != 0) return "cannot write " + path + ": " + IMG_GetError();
    return {};
}

}  // namespace gf
