// Drawing with SDL2: textured, tinted, transformed quads into a window or an offscreen surface.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/render/Renderer.h"

typedef struct _TTF_Font TTF_Font;

namespace gf {

class Engine;
class View;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
// An SDL surface owned by its handle.
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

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
    // On a software target, turned pictures are filled by the renderer's own loop (several
    // times faster than SDL's triangles); off, SDL draws them. On by default.
    void setOwnTurnedFill(bool on) { ownTurnedFill_ = on; }
    // The next frame finished is also written to `path` as PNG; `captureResult()` then says
    // whether that worked (an error text, empty on success).
    void captureNextFrame(const std::string& path);
    bool captureDone() const { return captureDone_; }
    const std::string& captureResult() const { return captureError_; }
    // A copy of the target's pixels (the last frame finished), ARGB8888.
    SurfacePtr copyFrame();

    bool isOffscreen() const { return surface_ != nullptr; }
    bool hasVsync() const { return vsync_; }
    const char* driverName() const { return driver_.c_str(); }
    std::uint64_t framesDrawn() const { return frames_; }
    SDL_Renderer* sdlRenderer() const { return sdl_; }
    // The size of the target in pixels.
    void outputSize(int& width, int& height) const;

private:
    struct TextEntry {
        SDL_Texture* texture = nullptr;
        std::uint64_t id = 0;
        int width = 0, height = 0;
    };
    // One drawing operation of a frame, as SDL is asked for it. A frame's operations are noted
    // as the scene is visited and carried out when it ends, so that they can be compared with
    // the frame before.
    struct Op {
        enum class Kind : std::uint8_t { Copy, Triangles, Fill } kind = Kind::Copy;
        SDL_Texture* texture = nullptr;  // none for plain colour
        std::uint64_t textureId = 0;     // never reused, unlike the pointer
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_Color color{255, 255, 255, 255};  // a copy's colour and alpha modulation; a fill's colour
        SDL_Rect src{};                       // a copy's source
        SDL_FRect dst{};                      // a copy's destination
        int flip = SDL_FLIP_NONE;
        SDL_Vertex v[4]{};    // the two triangles' corners
        SDL_Rect bounds{};  // every pixel the operation may touch
        // A turned picture's source pixels, when this renderer fills it itself.
        std::shared_ptr<const std::vector<std::uint32_t>> pixels;
        int pixelsX = 0, pixelsY = 0, pixelsW = 0, pixelsH = 0;  // where they are in the texture
        int textureW = 0, textureH = 0;
        bool sameAs(const Op& o) const;
    };
    SdlRenderer(SDL_Renderer* sdl, SDL_Surface* surface, SDL_Window* window, const View& view);
    void addTriangles(SDL_Texture* texture, std::uint64_t id, SDL_BlendMode mode, const SDL_Vertex (&v)[4],
                      const Affine& world);
    void run(const Op& op, const SDL_Rect& clip);
    // Fills a turned picture straight into the target surface; false when SDL must draw it.
    bool fillTurned(const Op& op, const SDL_Rect& clip);
    // The pixels of part of a texture, read back once (software rendering only); null when not.
    std::shared_ptr<const std::vector<std::uint32_t>> pixelsOf(SDL_Texture* t, std::uint64_t id, const SDL_Rect& r);
    // Marks where this frame's operations differ from the last frame's; false when the frame
    // is better drawn whole.
    bool findChanges(int width, int height);
    void markChanged(const SDL_Rect& r);
    SDL_Texture* textureFor(const Texture& texture);
    // Draws a quad that is neither turned nor sheared as a scaled copy (SDL's software renderer
    // copies many times faster than it fills the same two triangles); false when it is not one.
    bool drawUpright(SDL_Texture* t, std::uint64_t id, bool opaque, const Rect& source, const Affine& world, Size size,
                     Color4B tint, BlendMode blend);
    // The part `src` of texture `id` stretched to w × h pixels, made the second time it is asked
    // for (software rendering only); null when it is not (yet) kept.
    SDL_Texture* stretchedCopy(SDL_Texture* t, std::uint64_t id, const SDL_Rect& src, int w, int h,
                               std::uint64_t& copyId);
    void dropUnusedStretched();
    void clearStretched();
    TTF_Font* fontFor(int pixelSize);
    const TextEntry* textFor(const std::string& text, int pixelSize);
    void clearTextCache();
    SDL_FPoint toPixels(Vec2 design) const;
    void writeCapture();

    SDL_Renderer* sdl_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // the offscreen target, or null for a window
    SDL_Window* window_ = nullptr;    // the window drawn into, or null offscreen
    const View& view_;
    // Alive as long as this renderer; a texture's backend slot holds a weak handle to it, so it
    // knows whether its SDL texture still exists.
    std::shared_ptr<int> token_;
    Color4B clear_{0, 0, 0, 255};
    bool vsync_ = false;
    std::string driver_;
    std::uint64_t frames_ = 0;

    std::string fontPath_;
    bool fontSearched_ = false;
    bool ttf_ = false;
    std::map<int, TTF_Font*> fonts_;
    std::unordered_map<std::string, TextEntry> texts_;

    // Stretched copies, by texture, source rectangle and size; dropped when unused for a while.
    struct StretchKey {
        std::uint64_t id;
        int x, y, sw, sh, w, h;
        bool operator==(const StretchKey&) const = default;
    };
    struct StretchKeyHash {
        std::size_t operator()(const StretchKey& k) const {
            std::size_t v = std::hash<std::uint64_t>()(k.id);
            for (int x : {k.x, k.y, k.sw, k.sh, k.w, k.h}) v = v * 1000003u ^ std::hash<int>()(x);
            return v;
        }
    };
    struct StretchEntry {
        SDL_Texture* texture;
        std::uint64_t lastFrame;
        bool failed;
        std::uint64_t id = 0;
    };
    static constexpr std::size_t kMaxStretched = 2048;
    static constexpr long kMaxStretchPixels = 1024L * 1024;       // larger pictures are stretched as drawn
    static constexpr long kMaxStretchedPixels = 4L * 1024 * 1024;  // 16 MiB of kept copies at most
    static constexpr std::uint64_t kStretchKeepFrames = 120;
    bool software_ = false;
    std::unordered_map<StretchKey, StretchEntry, StretchKeyHash> stretched_;
    long stretchedPixels_ = 0;

    std::vector<Op> ops_, lastOps_;
    bool partial_ = true;
    bool fullNext_ = true;
    int lastWidth_ = 0, lastHeight_ = 0;
    Color4B lastClear_{0, 0, 0, 255};
    long lastFramePixels_ = 0;
    // Changed areas are kept as a grid of 16-pixel cells, then drawn as rectangles of cells.
    static constexpr int kCell = 16;
    static constexpr std::size_t kLookAhead = 8;
    int cellCols_ = 0, cellRows_ = 0;
    std::vector<std::uint8_t> changedCells_;
    std::vector<SDL_Rect> changedRects_;
    bool clearTextsAfterFrame_ = false;
    bool ownTurnedFill_ = true;
    struct PixelsKey {
        std::uint64_t id;
        int x, y, w, h;
        bool operator<(const PixelsKey& o) const {
            return std::tie(id, x, y, w, h) < std::tie(o.id, o.x, o.y, o.w, o.h);
        }
    };
    std::map<PixelsKey, std::shared_ptr<const std::vector<std::uint32_t>>> pixels_;
    long pixelsKept_ = 0;
    static constexpr long kMaxTurnedPixels = 512L * 512;     // larger pictures are left to SDL
    static constexpr long kMaxPixelsKept = 2L * 1024 * 1024;  // 8 MiB of read-back pixels at most

    std::string capturePath_;
    bool captureDone_ = false;
    std::string captureError_;
};

// Draws the engine's current frame into a new width × height offscreen surface and returns it
// (null when SDL cannot). The view takes that frame size while drawing and gets its own back.
SurfacePtr renderSceneToSurface(Engine& engine, int width, int height);

// The pixel at (x, y) from the top-left of a surface; transparent black outside it.
Color4B pixelAt(const SDL_Surface* surface, int x, int y);

// Writes a surface as PNG; an error text, empty on success.
std::string savePng(SDL_Surface* surface, const std::string& path);

// The font file for text: DejaVu Sans (bold first) from the content, else from the system.
std::string findFontFile();

}  // namespace gf
