// The SDL2 drawing backend: a frame's operations, noted as the scene is visited, carried out at
// its end over the whole target or only where it changed.
#include "engine/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

#include <cstring>

#include "engine/assets/Texture.h"
#include "engine/core/Log.h"
#include "engine/core/View.h"
#include "engine/sdl/SdlPictureDecoder.h"

namespace gf {

namespace {

// What a Texture's backend slot holds once this renderer has drawn it.
struct SdlTextureSlot {
    SDL_Texture* texture = nullptr;
    std::weak_ptr<int> owner;  // the renderer that made `texture`; expired once it is gone
    bool failed = false;       // the file could not be decoded: it draws as nothing, logged once
    bool opaque = false;       // the file has no alpha: every pixel is fully opaque
    std::uint64_t id = 0;      // names `texture` in the renderer's cache of stretched copies
    float scale = 1.0f;        // the scale it was decoded for (1: the file's own pixels)
    float scaleX = 1.0f, scaleY = 1.0f;  // its pixels per pixel of the file, across and down
    std::uint64_t lastFrame = 0;         // the last frame that drew it
    ~SdlTextureSlot() { release(); }
    void release() {
        // A destroyed renderer has already freed its textures.
        if (texture && !owner.expired()) SDL_DestroyTexture(texture);
        texture = nullptr;
    }
};

constexpr float kRegrowth = 1.0625f;

SDL_Color toSdl(Color4B c) { return {c.r, c.g, c.b, c.a}; }

// std::round without the library call: halves away from zero (a pixel edge lands where it did).
inline float roundHalfAway(float x) {
    if (!(std::fabs(x) < 8388608.0f)) return x;  // 2^23 and above are whole already (or not numbers)
    const float whole = static_cast<float>(static_cast<std::int32_t>(x));  // towards zero
    const float part = x - whole;                                            // exact
    return part >= 0.5f ? whole + 1.0f : part <= -0.5f ? whole - 1.0f : whole;
}
inline int roundToInt(float x) { return static_cast<int>(roundHalfAway(x)); }

// Copies w × h pixels from (fromX, fromY) of one 32-bit surface to (toX, toY) of another.
void copyArea(SDL_Surface* from, int fromX, int fromY, SDL_Surface* to, int toX, int toY, int w, int h) {
    const bool lockFrom = SDL_MUSTLOCK(from) && SDL_LockSurface(from) == 0;
    const bool lockTo = SDL_MUSTLOCK(to) && SDL_LockSurface(to) == 0;
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(to->pixels) + static_cast<std::ptrdiff_t>(toY + y) * to->pitch + toX * 4,
                    static_cast<const std::uint8_t*>(from->pixels) + static_cast<std::ptrdiff_t>(fromY + y) * from->pitch +
                        fromX * 4,
                    static_cast<std::size_t>(w) * 4);
    if (lockTo) SDL_UnlockSurface(to);
    if (lockFrom) SDL_UnlockSurface(from);
}

// Whether two rectangles share a pixel (SDL_HasIntersection, without its checks and call).
inline bool overlaps(const SDL_Rect& a, const SDL_Rect& b) {
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

// The whole pixels a rectangle of fractional pixel edges may touch, with a pixel to spare for
// the renderer's rounding and filtering.
SDL_Rect coverOf(float left, float top, float right, float bottom) {
    const int x0 = static_cast<int>(std::floor(left)) - 1, y0 = static_cast<int>(std::floor(top)) - 1;
    const int x1 = static_cast<int>(std::ceil(right)) + 1, y1 = static_cast<int>(std::ceil(bottom)) + 1;
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* sdl, SDL_Surface* surface, SDL_Window* window, const View& view)
    : surface_(surface),
      sdl_(sdl),
      window_(window),
      view_(view),
      token_(std::make_shared<int>(0)),
      texts_(sdl),
      stretched_(sdl),
      rotated_(sdl) {
    takeViewGeometry();
    initImageCodecs();
    // From now on every texture the game names is decoded ahead, off the frame that draws it.
    // The scale they are decoded at is the one the newest renderer's view shows them at.
    active_ = this;
    TextureCache::setAddedHook([](const Texture& t) {
        if (active_) SdlPictureDecoder::instance().setScale(active_->pictureScale());
        SdlPictureDecoder::instance().request(t.path(), static_cast<long>(t.width()) * t.height());
    });
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdl, &info) == 0) {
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
    if (active_ == this) active_ = nullptr;
    token_.reset();  // textures of this renderer now know they are gone with it
}

void SdlRenderer::outputSize(int& width, int& height) const {
    width = height = 0;
    SDL_GetRendererOutputSize(sdl_.get(), &width, &height);
}

SDL_FPoint SdlRenderer::toPixels(Vec2 d) const {
    // View::designToPixel with the view's scale and offset taken once a frame.
    return {pixelOffsetX_ + d.x * pixelScale_, pixelBottom_ - d.y * pixelScale_};
}

void SdlRenderer::takeViewGeometry() {
    pixelScale_ = view_.getScale();
    const Vec2 offset = view_.getCanvasOffset();
    pixelOffsetX_ = offset.x;
    pixelBottom_ = view_.getFrameSize().height - offset.y;
}

float SdlRenderer::pictureScale() const {
    if (!reducePictures_) return 1.0f;
    // The view's own scale: a picture's pixels then meet the window's one to one, and an
    // upright picture is copied without stretching.
    return std::clamp(view_.getScale(), 0.05f, 1.0f);
}

void SdlRenderer::beginFrame() {
    ops_.clear();
    takeViewGeometry();
}

void SdlRenderer::endFrame() {
    ++frames_;
    int width = 0, height = 0;
    outputSize(width, height);
    // A software target keeps what was drawn into it; a GPU's back buffer is undefined once
    // shown, so there every frame is drawn whole.
    const bool keeps = software_ && partial_;
    SDL_Surface* target = software_ ? targetSurface() : nullptr;
    bool baseMade = false;
    const std::size_t base = baseFor(target, width, height, baseMade);
    lastBase_ = base;
    const bool whole = !keeps || fullNext_ || baseMade || width != lastWidth_ || height != lastHeight_ ||
                       !(clear_ == lastClear_) || !changed_.find(ops_, lastOps_, width, height);
    SDL_SetRenderDrawBlendMode(sdl_.get(), SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_.get(), clear_.r, clear_.g, clear_.b, clear_.a);
    if (whole) {
        const SDL_Rect all{0, 0, width, height};
        if (base) {
            SDL_RenderFlush(sdl_.get());
            copyArea(base_.get(), 0, 0, target, 0, 0, width, height);
        } else {
            SDL_RenderClear(sdl_.get());
        }
        for (std::size_t i = base; i < ops_.size(); ++i) run(ops_[i], all);
        lastFramePixels_ = static_cast<long>(width) * height;
    } else {
        // Each changed rectangle is cleared and everything that reaches into it drawn again,
        // clipped to it, in the frame's order: the same pixels as drawing the frame whole. Where
        // the frame begins with the operations of the kept base, the rectangle starts from the
        // base's pixels instead of the clear colour and those operations.
        lastFramePixels_ = 0;
        // Drawings that come back are looked for on a frame that changes in a few places (a
        // pulse, a glint), not on a busy one (a burst, falling tiles), whose drawings seldom do.
        SDL_Surface* repeatTarget = repeat_ && changed_.rects().size() <= kMaxRepeatRects ? target : nullptr;
        // Half as many pixels kept as the target has, within 0.375 to 2 MiB.
        repeated_.setLimit(std::clamp(static_cast<long>(width) * height / 2, 96L * 1024, 512L * 1024));
        const SDL_Color clear = toSdl(clear_);
        for (const SDL_Rect& r : changed_.rects()) {
            lastFramePixels_ += static_cast<long>(r.w) * r.h;
            inRect_.clear();
            for (std::size_t i = 0; i < ops_.size(); ++i)
                if (overlaps(ops_[i].bounds, r)) inRect_.push_back(static_cast<std::uint32_t>(i));
            if (repeatTarget) {
                SDL_RenderFlush(sdl_.get());  // the rectangles before it are in the target
                if (repeated_.copyKept(r, clear, base, ops_, inRect_, repeatTarget, frames_)) continue;
            }
            SDL_RenderSetClipRect(sdl_.get(), &r);
            if (base) {
                SDL_RenderFlush(sdl_.get());
                copyArea(base_.get(), r.x, r.y, target, r.x, r.y, r.w, r.h);
            } else {
                SDL_SetRenderDrawBlendMode(sdl_.get(), SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(sdl_.get(), clear_.r, clear_.g, clear_.b, clear_.a);
                SDL_RenderFillRect(sdl_.get(), &r);
            }
            for (std::uint32_t i : inRect_)
                if (i >= base) run(ops_[i], r);
            if (repeatTarget) {
                SDL_RenderFlush(sdl_.get());
                repeated_.drawn(repeatTarget, frames_);
            }
        }
        SDL_RenderSetClipRect(sdl_.get(), nullptr);
    }
    fullNext_ = false;
    lastWidth_ = width;
    lastHeight_ = height;
    lastClear_ = clear_;
    if (!capturePath_.empty()) writeCapture();
    if (window_) {
        if (whole) {
            SDL_RenderPresent(sdl_.get());
        } else if (!changed_.rects().empty()) {
            // Only the changed rectangles of the window's image go to the screen.
            SDL_RenderFlush(sdl_.get());
            const std::vector<SDL_Rect>& rects = changed_.rects();
            SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
        }
    }
    ops_.swap(lastOps_);
    if (frames_ % kPictureKeepFrames == 0) releaseUnshownPictures();
    repeated_.frameDone(frames_);
    stretched_.frameDone(frames_);
    texts_.frameDone();
}

std::size_t SdlRenderer::baseFor(SDL_Surface* target, int width, int height, bool& made) {
    // How many of the frame's first operations are the same as the frame before's.
    std::size_t common = 0;
    while (common < ops_.size() && common < lastOps_.size() && ops_[common].sameAs(lastOps_[common])) ++common;
    if (!target || !partial_ || target->format->BytesPerPixel != 4) {
        dropBase();
        return 0;
    }
    // The shortest such run over a while of frames: what stays put while the rest moves.
    steadyNow_ = std::min(steadyNow_, common);
    if (++steadyFrames_ >= kBaseSettleFrames) {
        steady_ = steadyNow_;
        steadyNow_ = SIZE_MAX;
        steadyFrames_ = 0;
    }
    const bool fits = base_ && base_->w == width && base_->h == height && clear_ == baseClear_ &&
                      baseOps_.size() <= ops_.size();
    bool valid = fits && baseWasValid_ && common >= baseOps_.size();
    if (fits && !baseWasValid_) {
        valid = true;
        for (std::size_t k = 0; k < baseOps_.size() && valid; ++k) valid = ops_[k].sameAs(baseOps_[k]);
    }
    if (!valid && steady_ >= kMinBaseOps && steady_ != SIZE_MAX && common >= steady_) {
        // A new base: the clear colour and the steady operations, drawn whole into the target
        // (this frame is then drawn whole) and kept.
        const SDL_Rect all{0, 0, width, height};
        if (!base_ || base_->w != width || base_->h != height)
            base_.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, target->format->format));
        if (!base_) return baseWasValid_ = false, 0;
        SDL_SetRenderDrawBlendMode(sdl_.get(), SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl_.get(), clear_.r, clear_.g, clear_.b, clear_.a);
        SDL_RenderClear(sdl_.get());
        baseOps_.assign(ops_.begin(), ops_.begin() + static_cast<std::ptrdiff_t>(steady_));
        for (const DrawOp& op : baseOps_) run(op, all);
        SDL_RenderFlush(sdl_.get());
        copyArea(target, 0, 0, base_.get(), 0, 0, width, height);
        for (DrawOp& op : baseOps_) op.pixels.reset(), op.texture = nullptr;
        baseClear_ = clear_;
        made = true;  // the target holds only the base now: the frame is drawn whole over it
        baseWasValid_ = true;
        return baseOps_.size();
    }
    baseWasValid_ = valid;
    return valid ? baseOps_.size() : 0;
}

std::size_t SdlRenderer::picturesHeld() const {
    std::size_t n = 0;
    for (const std::weak_ptr<void>& held : pictures_)
        if (const std::shared_ptr<void> holder = held.lock()) n += static_cast<SdlTextureSlot*>(holder.get())->texture != nullptr;
    return n;
}

void SdlRenderer::releaseUnshownPictures() {
    // A large picture no frame drew for a while belongs to a screen no longer shown (the menu's
    // under a board, the loading screen's): its pixels are let go, and decoded again should it
    // be drawn.
    std::erase_if(pictures_, [this](const std::weak_ptr<void>& held) {
        const std::shared_ptr<void> holder = held.lock();
        if (!holder) return true;
        auto* slot = static_cast<SdlTextureSlot*>(holder.get());
        if (!slot->texture) return true;
        int w = 0, h = 0;
        SDL_QueryTexture(slot->texture, nullptr, nullptr, &w, &h);
        if (frames_ - slot->lastFrame <= kPictureKeepFrames || static_cast<long>(w) * h < kLargePicture) return false;
        slot->release();
        return true;
    });
}

void SdlRenderer::dropBase() {
    base_.reset();
    baseOps_.clear();
    baseWasValid_ = false;
}

SDL_Surface* SdlRenderer::targetSurface() const {
    if (!software_) return nullptr;
    return surface_ ? surface_.get() : (window_ ? SDL_GetWindowSurface(window_) : nullptr);
}

void SdlRenderer::run(const DrawOp& op, const SDL_Rect& clip) {
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    if (op.pixels) {
        SDL_Surface* target = targetSurface();
        if (op.turned ? rotated_.blitTurned(op, clip, target) : rotated_.fill(op, clip, target)) return;
    }
    switch (op.kind) {
        case DrawOp::Kind::Copy:
            SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
            SDL_SetTextureAlphaMod(op.texture, op.color.a);
            SDL_SetTextureBlendMode(op.texture, op.mode);
            SDL_RenderCopyExF(sdl_.get(), op.texture, &op.src, &op.dst, 0.0, nullptr,
                              static_cast<SDL_RendererFlip>(op.flip));
            // The triangles carry their colour in the vertices; the texture's own stays neutral.
            SDL_SetTextureColorMod(op.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(op.texture, 255);
            break;
        case DrawOp::Kind::Triangles:
            if (op.texture)
                SDL_SetTextureBlendMode(op.texture, op.mode);
            else
                SDL_SetRenderDrawBlendMode(sdl_.get(), op.mode);
            SDL_RenderGeometry(sdl_.get(), op.texture, op.v, 4, kIndices, 6);
            break;
        case DrawOp::Kind::Fill:
            SDL_SetRenderDrawBlendMode(sdl_.get(), op.mode);
            SDL_SetRenderDrawColor(sdl_.get(), op.color.r, op.color.g, op.color.b, op.color.a);
            SDL_RenderFillRect(sdl_.get(), nullptr);
            break;
    }
}

void SdlRenderer::addTriangles(SDL_Texture* texture, std::uint64_t id, SDL_BlendMode mode, const SDL_Vertex (&v)[4],
                               const Affine& world) {
    DrawOp op;
    op.kind = DrawOp::Kind::Triangles;
    op.texture = texture;
    op.textureId = id;
    op.mode = mode;
    std::copy(std::begin(v), std::end(v), std::begin(op.v));
    // SDL's software renderer draws an axis-aligned quad as a plain copy, and gets a quarter
    // turn wrong that way (it shows the texture mirrored instead). A thousandth of a pixel off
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

SDL_Texture* SdlRenderer::textureFor(const Texture& texture) {
    // The texture cache owns Texture objects; the slot rides along in their backend pointer.
    auto& holder = const_cast<Texture&>(texture).backend;
    if (!holder) holder = std::make_shared<SdlTextureSlot>();
    auto* slot = static_cast<SdlTextureSlot*>(holder.get());
    if (slot->failed) return nullptr;
    const float scale = pictureScale();
    // A window grown by more than a sixteenth past the scale a picture was reduced to has it
    // decoded again (a picture is never shown more than that much larger than its pixels).
    // Made by this renderer: the same owner as `token_`, which is alive (asked without taking a
    // reference, every texture of every frame comes through here).
    const bool ours = !slot->owner.owner_before(token_) && !token_.owner_before(slot->owner);
    if (slot->texture && ours && scale <= slot->scale * kRegrowth) {
        slot->lastFrame = frames_;
        return slot->texture;
    }
    slot->release();
    SdlPictureDecoder::instance().setScale(scale);
    DecodedPicture picture = SdlPictureDecoder::instance().take(texture.path());
    SDL_Surface* pixels = picture.pixels;
    if (!pixels) {
        slot->failed = true;
        logPrint(LogPriority::Error, "render", "cannot decode \"%s\": %s", texture.path().c_str(), picture.error.c_str());
        return nullptr;
    }
    slot->opaque = picture.opaque;
    slot->scale = picture.scale;
    slot->scaleX = picture.scaleX;
    slot->scaleY = picture.scaleY;
    SDL_Texture* t = SDL_CreateTextureFromSurface(sdl_.get(), pixels);
    SDL_FreeSurface(pixels);
    if (!t) {
        logPrint(LogPriority::Error, "render", "cannot upload \"%s\": %s", texture.path().c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    slot->id = newTextureId();
    slot->texture = t;
    slot->owner = token_;
    slot->lastFrame = frames_;
    pictures_.push_back(holder);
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
    const auto* slot = static_cast<const SdlTextureSlot*>(texture.backend.get());
    // `source` is in the file's pixels; a reduced picture has fewer.
    const Rect reduced(source.minX() * slot->scaleX, source.minY() * slot->scaleY, source.size.width * slot->scaleX,
                       source.size.height * slot->scaleY);
    float u0 = reduced.minX() / static_cast<float>(tw), u1 = reduced.maxX() / static_cast<float>(tw);
    float vTop = reduced.minY() / static_cast<float>(th), vBottom = reduced.maxY() / static_cast<float>(th);
    if (drawUpright(t, slot->id, slot->opaque, source, reduced, world, size, tint, blend)) return;
    SDL_Color c = toSdl(tint);
    // Local (0,0) is the quad's bottom-left, which shows the bottom of the source rectangle.
    SDL_Vertex v[4] = {
        {toPixels(world.apply({0, 0})), c, {u0, vBottom}},
        {toPixels(world.apply({size.width, 0})), c, {u1, vBottom}},
        {toPixels(world.apply({size.width, size.height})), c, {u1, vTop}},
        {toPixels(world.apply({0, size.height})), c, {u0, vTop}},
    };
    addTriangles(t, slot->id, blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND, v, world);
    // A rotated texture on a software target is filled by our own loop from its pixels, read
    // back once (RotatedFill).
    if (software_ && ownRotatedFill_) {
        const int x0 = static_cast<int>(std::floor(reduced.minX())), y0 = static_cast<int>(std::floor(reduced.minY()));
        const int x1 = static_cast<int>(std::ceil(reduced.maxX())), y1 = static_cast<int>(std::ceil(reduced.maxY()));
        const SDL_Rect r{std::max(0, x0), std::max(0, y0), std::min(tw, x1) - std::max(0, x0), std::min(th, y1) - std::max(0, y0)};
        if (r.w > 0 && r.h > 0) {
            if (auto px = rotated_.pixelsOf(t, slot->id, r)) {
                DrawOp& op = ops_.back();
                op.pixels = std::move(px);
                op.pixelsX = r.x, op.pixelsY = r.y, op.pixelsW = r.w, op.pixelsH = r.h;
                op.textureW = tw, op.textureH = th;
                if (turnedSprites_) rotated_.turnedSprite(op);  // a spark: copied already turned
            }
        }
    }
}

bool SdlRenderer::drawUpright(SDL_Texture* t, std::uint64_t id, bool opaque, const Rect& source, const Rect& reduced,
                              const Affine& world, Size size, Color4B tint, BlendMode blend) {
    // Only a quad neither rotated nor sheared, showing whole pixels of the file, is a plain copy
    // (of the nearest whole pixels of a reduced picture).
    if (world.b != 0 || world.c != 0 || world.a == 0 || world.d == 0) return false;
    const float sx = source.minX(), sy = source.minY(), sw = source.size.width, sh = source.size.height;
    if (sx != std::floor(sx) || sy != std::floor(sy) || sw != std::floor(sw) || sh != std::floor(sh) || sw <= 0 ||
        sh <= 0)
        return false;
    SDL_FPoint p0 = toPixels(world.apply({0, 0})), p1 = toPixels(world.apply({size.width, size.height}));
    // Edges rounded to whole pixels: a pixel is covered when its centre is inside, as with the
    // triangles, and neighbouring quads meet without a gap.
    const float left = roundHalfAway(std::min(p0.x, p1.x)), right = roundHalfAway(std::max(p0.x, p1.x));
    const float top = roundHalfAway(std::min(p0.y, p1.y)), bottom = roundHalfAway(std::max(p0.y, p1.y));
    if (right <= left || bottom <= top) return true;  // covers no pixel centre
    // Local (0,0) is the bottom-left and shows the bottom of the source: drawn upright when it
    // lands left of and below (larger pixel y than) the opposite corner.
    int flip = SDL_FLIP_NONE;
    if (p1.x < p0.x) flip |= SDL_FLIP_HORIZONTAL;
    if (p1.y > p0.y) flip |= SDL_FLIP_VERTICAL;
    const int rx0 = roundToInt(reduced.minX()), ry0 = roundToInt(reduced.minY());
    SDL_Rect src{rx0, ry0, std::max(1, roundToInt(reduced.maxX()) - rx0), std::max(1, roundToInt(reduced.maxY()) - ry0)};
    SDL_FRect dst{left, top, right - left, bottom - top};
    // A texture shown at the same size frame after frame is stretched once and then copied.
    DrawOp op;
    op.textureId = id;
    std::uint64_t copyId = 0;
    SDL_Texture* ready = software_ ? stretched_.find(t, id, src, static_cast<int>(dst.w), static_cast<int>(dst.h),
                                                      frames_, copyId)
                                   : nullptr;
    if (ready) {
        t = ready;
        op.textureId = copyId;
        src = {0, 0, static_cast<int>(dst.w), static_cast<int>(dst.h)};
    }
    op.kind = DrawOp::Kind::Copy;
    op.texture = t;
    op.color = toSdl(tint);
    // An opaque texture drawn at full opacity covers what is below: a copy without blending
    // gives the same pixels.
    op.mode = blend == BlendMode::Additive ? SDL_BLENDMODE_ADD
              : opaque && tint.a == 255    ? SDL_BLENDMODE_NONE
                                           : SDL_BLENDMODE_BLEND;
    op.src = src;
    op.dst = dst;
    op.flip = flip;
    // The edges are whole pixels: a copy that is not flipped touches exactly the pixels between
    // them (SDL turns a flipped one through a rotation, which may reach a pixel further).
    op.bounds = flip == SDL_FLIP_NONE ? SDL_Rect{static_cast<int>(dst.x), static_cast<int>(dst.y),
                                                 static_cast<int>(dst.w), static_cast<int>(dst.h)}
                                      : coverOf(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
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
    DrawOp op;
    op.kind = DrawOp::Kind::Fill;
    op.mode = SDL_BLENDMODE_BLEND;
    op.color = toSdl(color);
    int w = 0, h = 0;
    outputSize(w, h);
    op.bounds = {0, 0, w, h};
    ops_.push_back(op);
}

void SdlRenderer::drawText(const std::string& text, float fontSize, const Affine& world, Size box, Color4B color,
                           int align) {
    if (text.empty() || color.a == 0 || fontSize <= 0) return;
    // Pixels per unit of the text's own space: the view's scale times the scale the text is drawn
    // at (a panel scaled down to fit). The line is rasterised at the size it shows, so that no
    // row of its glyphs is lost to a drawing scaled down.
    const float drawnAt = std::sqrt(std::fabs(world.a * world.d - world.b * world.c));
    float scale = view_.getScale() * (drawnAt > 0 ? drawnAt : 1.0f);
    if (scale <= 0) return;
    int pixelSize = std::clamp(static_cast<int>(std::lround(fontSize * scale)), 1, 512);
    const TextCache::Entry* e = texts_.find(text, pixelSize);
    if (!e) return;
    // A line wider than its box is drawn smaller until it fits (glyph widths do not shrink
    // exactly with the size, so the size is narrowed again when one step is not enough).
    for (int attempt = 0; attempt < 4 && box.width > 0 && e->width > box.width * scale && pixelSize > 6; ++attempt) {
        const int fitted = static_cast<int>(std::floor(pixelSize * box.width * scale / e->width));
        pixelSize = std::max(6, std::min(fitted, pixelSize - 1));
        const TextCache::Entry* smaller = texts_.find(text, pixelSize);
        if (!smaller) break;
        e = smaller;
    }
    // The rendered line in design units, placed in the box by `align`, centred vertically.
    float w = static_cast<float>(e->width) / scale, h = static_cast<float>(e->height) / scale;
    float x = align == 1 ? (box.width - w) * 0.5f : align == 2 ? box.width - w : 0.0f;
    float y = (box.height - h) * 0.5f;
    Affine at = world * Affine{1, 0, 0, 1, x, y};
    // Upright, the line is copied pixel for pixel onto whole pixels. (Drawn as two triangles,
    // SDL's software renderer stretches such a quad by a row and small letters lose the bottom
    // of their descenders.)
    if (at.b == 0 && at.c == 0 && at.a > 0 && at.d > 0) {
        const SDL_FPoint p = toPixels(at.apply({0, 0}));
        const float pixelsPerUnitX = pixelScale_ * at.a, pixelsPerUnitY = pixelScale_ * at.d;
        const Affine snapped = at * Affine{1, 0, 0, 1, (std::round(p.x) - p.x) / pixelsPerUnitX,
                                           (p.y - std::round(p.y)) / pixelsPerUnitY};
        const Rect whole(0, 0, static_cast<float>(e->width), static_cast<float>(e->height));
        if (drawUpright(e->texture, e->id, false, whole, whole, snapped, {w, h}, color, BlendMode::Normal)) return;
    }
    SDL_Color c = toSdl(color);
    SDL_Vertex v[4] = {
        {toPixels(at.apply({0, 0})), c, {0, 1}},
        {toPixels(at.apply({w, 0})), c, {1, 1}},
        {toPixels(at.apply({w, h})), c, {1, 0}},
        {toPixels(at.apply({0, h})), c, {0, 0}},
    };
    addTriangles(e->texture, e->id, SDL_BLENDMODE_BLEND, v, at);
}

}  // namespace gf
