// Draws the program icon: four glossy tiles (yellow circle, purple diamond, green triangle, red
// heart) on a night-blue rounded square, written as PNG. Usage: gf_make_icon OUT.png [SIZE]
// (SIZE in pixels, 16 to 1024, default 256).
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kSamples = 4;  // per side, for antialiased edges

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// `src` over `dst`, straight alpha.
Rgba over(Rgba src, Rgba dst) {
    float a = src.a + dst.a * (1 - src.a);
    if (a <= 0) return {};
    auto mix = [&](float s, float d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
    return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), a};
}

using Shape = std::function<bool(float u, float v)>;  // u right, v down, both -1 to 1

bool inRoundedSquare(float u, float v, float half, float radius) {
    float dx = std::max(std::fabs(u) - (half - radius), 0.0f), dy = std::max(std::fabs(v) - (half - radius), 0.0f);
    return dx * dx + dy * dy <= radius * radius;
}

bool inTriangle(float u, float v) {
    // Point up: (0,-0.85), (-0.9,0.75), (0.9,0.75).
    if (v > 0.75f || v < -0.85f) return false;
    float halfWidth = 0.9f * (v + 0.85f) / 1.6f;
    return std::fabs(u) <= halfWidth;
}

bool inHeart(float u, float v) {
    float x = u * 1.25f, y = -v * 1.25f + 0.2f;
    float q = x * x + y * y - 1;
    return q * q * q - x * x * y * y * y <= 0;
}

struct Tile {
    float cx, cy, half;  // centre and half size in pixels
    Rgba colour;
    Shape inside;
};

// The tile's colour at a point: lighter towards the top, with a gloss spot near the top-left.
Rgba tileAt(const Tile& t, float x, float y) {
    float u = (x - t.cx) / t.half, v = (y - t.cy) / t.half;
    if (!t.inside(u, v)) return {};
    float light = 0.25f * (-v);
    auto ch = [&](float c) { return std::clamp(light > 0 ? c + (1 - c) * light : c * (1 + light), 0.0f, 1.0f); };
    Rgba c{ch(t.colour.r), ch(t.colour.g), ch(t.colour.b), 1};
    float gu = (u + 0.28f) / 0.42f, gv = (v + 0.42f) / 0.22f;
    if (gu * gu + gv * gv <= 1) c = over({1, 1, 1, 0.45f}, c);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    int size = 256;
    if (argc == 3) size = std::atoi(argv[2]);
    if ((argc != 2 && argc != 3) || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: gf_make_icon OUT.png [SIZE]\n");
        return 2;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        std::fprintf(stderr, "gf_make_icon: %s\n", SDL_GetError());
        return 1;
    }
    const float q = size / 4.0f, half = size * 0.2f;
    const Tile tiles[] = {
        {q, q, half, {1.0f, 0.80f, 0.15f, 1}, [](float u, float v) { return u * u + v * v <= 0.85f * 0.85f; }},
        {3 * q, q, half, {0.62f, 0.30f, 0.90f, 1}, [](float u, float v) { return std::fabs(u) + std::fabs(v) <= 0.92f; }},
        {q, 3 * q, half, {0.25f, 0.82f, 0.35f, 1}, inTriangle},
        {3 * q, 3 * q, half, {0.95f, 0.22f, 0.30f, 1}, inHeart},
    };
    const Rgba night{0.05f, 0.08f, 0.22f, 1};
    auto* pixels = static_cast<Uint8*>(s->pixels);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Rgba sum;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    float x = static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples;
                    float y = static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples;
                    float u = x / size * 2 - 1, v = y / size * 2 - 1;
                    Rgba c;
                    if (inRoundedSquare(u, v, 1.0f, 0.22f)) {
                        // The background brightens a little towards the centre.
                        float glow = 0.08f * (1 - std::min(1.0f, std::sqrt(u * u + v * v)));
                        c = {night.r + glow, night.g + glow, night.b + glow * 1.5f, 1};
                    }
                    for (const Tile& t : tiles) c = over(tileAt(t, x, y), c);
                    // Sum premultiplied, so that edge samples blend correctly.
                    sum.r += c.r * c.a, sum.g += c.g * c.a, sum.b += c.b * c.a, sum.a += c.a;
                }
            }
            Uint8* p = pixels + py * s->pitch + px * 4;
            float a = sum.a / (kSamples * kSamples);
            auto byte = [](float f) { return static_cast<Uint8>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
            p[0] = byte(sum.a > 0 ? sum.r / sum.a : 0);
            p[1] = byte(sum.a > 0 ? sum.g / sum.a : 0);
            p[2] = byte(sum.a > 0 ? sum.b / sum.a : 0);
            p[3] = byte(a);
        }
    }
    int rc = 0;
    if (IMG_SavePNG(s, argv[1]) != 0) {
        std::fprintf(stderr, "gf_make_icon: cannot write %s: %s\n", argv[1], IMG_GetError());
        rc = 1;
    }
    SDL_FreeSurface(s);
    return rc;
}
