// Lines of text drawn through FreeType: a line is as tall as the font and as wide as its glyphs,
// white with the glyphs' coverage as alpha; any UTF-8, well formed or not, draws without harm.
#include "engine/sdl/TextCache.h"

#include <gtest/gtest.h>

#include "engine/sdl/FrameCapture.h"
#include "tests/desktop/TestFiles.h"

namespace gf::test {
namespace {

TEST(TextCache, ALineIsAsTallAsTheFontAndAsWideAsItsText) {
    if (findFontFile().empty()) GTEST_SKIP() << "no DejaVu Sans on this machine";
    SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target.get());
    ASSERT_NE(sdl, nullptr);
    {
        TextCache cache(sdl);
        const TextCache::Entry* one = cache.find("8", 20);
        ASSERT_NE(one, nullptr);
        const int w1 = one->width, h1 = one->height;
        const TextCache::Entry* four = cache.find("8888", 20);
        ASSERT_NE(four, nullptr);
        EXPECT_EQ(four->height, h1);  // the font's height, whatever the text
        EXPECT_NEAR(four->width, 4 * w1, 4);
        EXPECT_GE(h1, 20);
        EXPECT_LE(h1, 28);
        EXPECT_EQ(cache.find("8", 20), cache.find("8", 20));  // kept, not drawn again
        EXPECT_GT(cache.find("8", 40)->height, h1);
        // Accents, a sign outside Latin-1, a cut-off sequence and a stray byte all draw.
        for (const char* text : {"caf\xc3\xa9", "5 \xc3\x97 n", "\xe2\x82", "a\xffz"}) EXPECT_NE(cache.find(text, 20), nullptr) << text;
        // White glyphs, their coverage as alpha: an "8" covers the middle of its box.
        SDL_Texture* t = cache.find("8", 20)->texture;
        int w = 0, h = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_Rect at{0, 0, w, h};
        SDL_RenderCopy(sdl, t, nullptr, &at);
        SDL_RenderPresent(sdl);
        int lit = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) lit += pixelAt(target.get(), x, y).r > 200;
        EXPECT_GT(lit, 10);
        EXPECT_LT(lit, w * h / 2);
        EXPECT_EQ(pixelAt(target.get(), 0, 0).r, 0);  // the box's corner stays clear
    }
    SDL_DestroyRenderer(sdl);
}

}  // namespace
}  // namespace gf::test
