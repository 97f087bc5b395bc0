// Frames as surfaces and PNG files.
#include "engine/sdl/FrameCapture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#ifdef GF_SCALED_DECODE
#include <png.h>
#else
#include <SDL_image.h>
#endif

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/View.h"
#include "engine/sdl/SdlRenderer.h"

namespace gf {

void initImageCodecs() {
#ifndef GF_SCALED_DECODE
    static bool done = false;
    if (done) return;
    done = true;
    int want = IMG_INIT_PNG | IMG_INIT_JPG;
    if ((IMG_Init(want) & want) != want)
        logPrint(LogPriority::Warn, "render", "image decoders incomplete: %s", IMG_GetError());
#endif
}

SurfacePtr copyTarget(SDL_Renderer* sdl, SDL_Surface* offscreen) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl, &w, &h);
    if (w <= 0 || h <= 0) return nullptr;
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!out) return nullptr;
    SDL_RenderFlush(sdl);
    if (offscreen) {
        SDL_BlitSurface(offscreen, nullptr, out.get(), nullptr);
        return out;
    }
    if (SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, out->pixels, out->pitch) != 0) return nullptr;
    return out;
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

namespace {
// Writes the PNG to `file`; an error text, empty on success.
std::string writePng(SDL_Surface* surface, const std::string& file, const std::string& shownAs) {
#ifdef GF_SCALED_DECODE
    // Through libpng's own simple writer, from R, G, B, A bytes.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return std::string("cannot convert the frame: ") + SDL_GetError();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(rgba->w);
    image.height = static_cast<png_uint_32>(rgba->h);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, file.c_str(), 0, rgba->pixels, rgba->pitch, nullptr))
        return "cannot write " + shownAs + ": " + image.message;
#else
    initImageCodecs();
    if (IMG_SavePNG(surface, file.c_str()) != 0) return "cannot write " + shownAs + ": " + IMG_GetError();
#endif
    return {};
}
}  // namespace

std::string savePng(SDL_Surface* surface, const std::string& path) {
    if (!surface) return "no frame to write";
    // Only a regular file is replaced: a device, a FIFO or a folder is left as it is.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return "cannot write " + path + ": not a regular file";
    // The picture is written whole to a new file beside the target, then takes its name: a write
    // that fails (a full disk) removes only that file, never what was there.
    static std::atomic<unsigned> made{0};
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
    ::close(fd);
    std::string error = writePng(surface, temporary, path);
    if (error.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) error = "cannot write " + path + ": " + std::strerror(errno);
    if (!error.empty()) ::unlink(temporary.c_str());
    return error;
}

}  // namespace gf

