// Drawing with SDL2: textured, tinted, transformed quads into a window or an offscreen surface.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/sdl/ChangedCells.h"
#include "engine/sdl/DrawOp.h"
#include "engine/sdl/FrameCapture.h"
#include "engine/sdl/RepeatedPixels.h"
#include "engine/sdl/RotatedFill.h"
#include "engine/sdl/StretchedCopies.h"
#include "engine/sdl/TextCache.h"

namespace gf {

class View;

// Design units map to pixels through the view: x × scale, frame height − y × scale (y up in
// design space, down in pixels). The view's frame size must be the target's size in pixels.
class SdlRenderer : public Renderer {
public:
    // Draws into the window, with vsync when asked and available; null when SDL cannot make a
    // renderer for it (the reason goes to the log). On a machine without a GPU (and without a
    // renderer chosen through SDL_RENDER_DRIVER) SDL's software renderer is used.
    static std::unique_ptr<SdlRenderer> createForWindow(SDL_Window* window, const View& view, bool vsync);
    // Draws into a new offscreen surface of that many pixels, with SDL's software renderer; needs
    // no display. Null when the surface cannot be made.
    static std::unique_ptr<SdlRenderer> createOffscreen(const View& view, int width, int height);
    // Whether the machine has a GPU a window's drawing could use.
    static bool gpuAvailable();
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void beginFrame() override;
    // In a window, shows the frame (after writing a requested capture).
    void endFrame() override;
    void drawTexture(const Texture& texture, const Rect& source, const Affine& world, Size size, Color4B tint,
                     BlendMode blend) override;
    void drawRect(const Affine& world, Size size, Color4B color) override;
    void drawText(const std::string& text, float fontSize, const Affine& world, Size box, Color4B color,
                  int align) override;
    void drawOverlay(Color4B color) override;

    // The colour each frame starts from.
    void setClearColor(Color4B c) { clear_ = c; }
    // On a software target (offscreen, or a window without a GPU) the target keeps the last
    // frame, so a frame redraws and shows only the parts of it where something drawn differs
    // from the frame before; on by default. Off, every frame is drawn whole.
    void setPartialRedraw(bool on) { partial_ = on; }
    // The next frame is drawn and shown whole: the window was exposed, restored or resized.
    void invalidate() { fullNext_ = true; }
    // Pixels the last frame redrew (the whole target when it was drawn whole).
    long lastFramePixels() const { return lastFramePixels_; }
    // A rectangle redrawn by the same operations as some time before has its pixels copied from
    // then (RepeatedPixels); on by default. Off, every changed rectangle is drawn.
    void setRepeatedPixels(bool on) {
        repeat_ = on;
        if (!on) repeated_.clear();
    }
    const RepeatedPixels& repeatedPixels() const { return repeated_; }
    // How many pictures are held as textures now.
    std::size_t picturesHeld() const;
    // How many of the last frame's first operations came from the kept base (0: none).
    std::size_t baseOperations() const { return lastBase_; }
    // On a software target, rotated textures are filled by the renderer's own loop (several
    // times faster than SDL's triangles); off, SDL draws them. On by default.
    void setOwnRotatedFill(bool on) { ownRotatedFill_ = on; }
    // With the renderer's own fill, small turned pictures (sparks) are turned once for each of
    // 64 steps of a turn and whole-pixel size and then copied (RotatedFill::turnedSprite); on by
    // default. Off, each is filled as it is turned.
    void setTurnedSprites(bool on) { turnedSprites_ = on; }
    std::size_t turnedSpritesKept() const { return rotated_.turnedSprites(); }
    // Pictures are decoded reduced to the scale the view shows them at (never above the file's
    // own), and again when the view grows past it; on by default. Off, every picture keeps the
    // file's pixels.
    void setReducedPictures(bool on) { reducePictures_ = on; }
    // The scale pictures are decoded at now.
    float pictureScale() const;
    // The next frame finished is also written to `path` as PNG; `captureResult()` then says
    // whether that worked (an error text, empty on success).
    void captureNextFrame(const std::string& path);
    bool captureDone() const { return captureDone_; }
    const std::string& captureResult() const { return captureError_; }
    // A copy of the target's pixels (the last frame finished), ARGB8888.
    SurfacePtr copyFrame() { return copyTarget(sdl_.get(), surface_.get()); }

    bool isOffscreen() const { return surface_ != nullptr; }
    bool hasVsync() const { return vsync_; }
    const char* driverName() const { return driver_.c_str(); }
    std::uint64_t framesDrawn() const { return frames_; }
    SDL_Renderer* sdlRenderer() const { return sdl_.get(); }
    // The size of the target in pixels.
    void outputSize(int& width, int& height) const;

private:
    struct RendererDeleter {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };
    SdlRenderer(SDL_Renderer* sdl, SDL_Surface* surface, SDL_Window* window, const View& view);
    void addTriangles(SDL_Texture* texture, std::uint64_t id, SDL_BlendMode mode, const SDL_Vertex (&v)[4],
                      const Affine& world);
    void run(const DrawOp& op, const SDL_Rect& clip);
    SDL_Texture* textureFor(const Texture& texture);
    // Draws a quad that is neither rotated nor sheared as a scaled copy (SDL's software renderer
    // copies many times faster than it fills the same two triangles); false when it is not one.
    bool drawUpright(SDL_Texture* t, std::uint64_t id, bool opaque, const Rect& source, const Rect& reduced,
                     const Affine& world, Size size, Color4B tint, BlendMode blend);
    SDL_FPoint toPixels(Vec2 design) const;
    void takeViewGeometry();
    // The surface a software renderer draws into (the offscreen one, or the window's image).
    SDL_Surface* targetSurface() const;
    // How many of this frame's first operations the kept base holds (0: none), making a new base
    // when the frame's first operations have stayed the same for a while (`made`: this frame's
    // target then holds only the base).
    std::size_t baseFor(SDL_Surface* target, int width, int height, bool& made);
    void dropBase();
    void releaseUnshownPictures();
    void writeCapture();

    // The target first, so that it goes last: everything below was made with it.
    SurfacePtr surface_;  // the offscreen target, or null for a window
    std::unique_ptr<SDL_Renderer, RendererDeleter> sdl_;
    SDL_Window* window_ = nullptr;  // the window drawn into, or null offscreen
    const View& view_;
    // The view's design-to-pixel mapping, taken when a frame begins (and when the renderer is made).
    float pixelScale_ = 1.0f, pixelOffsetX_ = 0.0f, pixelBottom_ = 0.0f;
    // Alive as long as this renderer; a texture's backend slot holds a weak handle to it, so it
    // knows whether its SDL texture still exists.
    std::shared_ptr<int> token_;
    Color4B clear_{0, 0, 0, 255};
    bool vsync_ = false;
    bool software_ = false;  // SDL's software renderer: the target keeps its pixels
    std::string driver_;
    std::uint64_t frames_ = 0;

    TextCache texts_;
    // The pictures this renderer has made textures of; a large one (kLargePicture pixels or
    // more) not drawn for kPictureKeepFrames frames is let go.
    static constexpr std::uint64_t kPictureKeepFrames = 240;
    static constexpr long kLargePicture = 64L * 1024;
    std::vector<std::weak_ptr<void>> pictures_;
    StretchedCopies stretched_;
    RotatedFill rotated_;
    bool ownRotatedFill_ = true;
    bool turnedSprites_ = true;
    bool reducePictures_ = true;

    std::vector<DrawOp> ops_, lastOps_;  // this frame's operations and the last frame's
    ChangedCells changed_;
    RepeatedPixels repeated_;
    static constexpr std::size_t kMaxRepeatRects = 8;
    // The base: the pixels of the clear colour and the frame's first operations while they stay
    // the same frame after frame (the background and the board's grid under the moving tiles). A
    // redrawn rectangle starts from its pixels instead of drawing those operations again.
    static constexpr int kBaseSettleFrames = 30;
    static constexpr std::size_t kMinBaseOps = 2;
    SurfacePtr base_;
    std::vector<DrawOp> baseOps_;
    Color4B baseClear_{0, 0, 0, 0};
    bool baseWasValid_ = false;
    std::size_t steady_ = SIZE_MAX, steadyNow_ = SIZE_MAX;  // the shortest run of same first operations
    int steadyFrames_ = 0;
    std::size_t lastBase_ = 0;
    bool repeat_ = true;
    std::vector<std::uint32_t> inRect_;  // the operations reaching into the rectangle being drawn
    bool partial_ = true;
    bool fullNext_ = true;
    int lastWidth_ = 0, lastHeight_ = 0;
    Color4B lastClear_{0, 0, 0, 255};
    long lastFramePixels_ = 0;

    static inline SdlRenderer* active_ = nullptr;  // the newest renderer, which textures are decoded for

    std::string capturePath_;
    bool captureDone_ = false;
    std::string captureError_;
};

}  // namespace gf
