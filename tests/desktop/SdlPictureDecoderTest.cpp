// Pictures decoded ahead on the worker threads come out as they would decoded on the spot.
#include "engine/sdl/SdlPictureDecoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "engine/sdl/SdlRenderer.h"
#include "tests/desktop/TestFiles.h"

namespace gf::test {
namespace {

constexpr Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};

struct Taken {
    DecodedPicture p;
    explicit Taken(DecodedPicture picture) : p(std::move(picture)) {}
    ~Taken() {
        if (p.pixels) SDL_FreeSurface(p.pixels);
    }
};

TEST(SdlPictureDecoder, AheadOrOnTheSpotTheSamePixelsAndErrors) {
    TempDir dir;
    const std::string png = dir.file("quarters.png");
    ASSERT_TRUE(writePng(png, 8, 8, [](int x, int) { return x < 4 ? kRed : Color4B{0, 0, 255, 128}; }));
    SdlPictureDecoder& decoder = SdlPictureDecoder::instance();
    const std::size_t before = decoder.pending();  // other tests' pictures, never drawn

    decoder.request(png);
    decoder.request(png);  // asked twice while on its way: decoded once
    decoder.waitUntilDecoded();
    Taken ahead(decoder.take(png));
    Taken spot(decoder.take(png));  // taken already: decoded here
    for (const Taken* t : {&ahead, &spot}) {
        ASSERT_NE(t->p.pixels, nullptr) << t->p.error;
        EXPECT_EQ(t->p.pixels->format->format, SDL_PIXELFORMAT_ARGB8888);
        EXPECT_FALSE(t->p.opaque);
        EXPECT_EQ(pixelAt(t->p.pixels, 1, 1), kRed);
        EXPECT_EQ(pixelAt(t->p.pixels, 6, 6), (Color4B{0, 0, 255, 128}));
    }

    // A file changed and named again is decoded again.
    ASSERT_TRUE(writeSolidPng(png, 8, 8, kGreen));
    decoder.request(png);
    Taken changed(decoder.take(png));
    ASSERT_NE(changed.p.pixels, nullptr);
    EXPECT_EQ(pixelAt(changed.p.pixels, 1, 1), kGreen);

    // A picture without alpha is opaque.
    const std::string jpg = dir.file("white.jpg");
    {
        SurfacePtr white(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 24, SDL_PIXELFORMAT_RGB24));
        ASSERT_NE(white, nullptr);
        SDL_FillRect(white.get(), nullptr, SDL_MapRGB(white->format, 255, 255, 255));
        ASSERT_EQ(IMG_SaveJPG(white.get(), jpg.c_str(), 95), 0);
    }
    decoder.request(jpg);
    Taken opaque(decoder.take(jpg));
    ASSERT_NE(opaque.p.pixels, nullptr);
    EXPECT_TRUE(opaque.p.opaque);

    // Missing and broken files fail with a reason, ahead or not. The workers' reasons are
    // kept in their own threads by SDL and must not outlive them.
    const std::string broken = dir.file("broken.png");
    std::ofstream(broken, std::ios::binary) << "not a picture";
    for (const std::string& bad : {dir.file("missing.png"), broken}) {
        decoder.request(bad);
        decoder.waitUntilDecoded();
        Taken a(decoder.take(bad));
        Taken b(decoder.take(bad));
        EXPECT_EQ(a.p.pixels, nullptr);
        EXPECT_EQ(b.p.pixels, nullptr);
        EXPECT_FALSE(a.p.error.empty());
        EXPECT_FALSE(b.p.error.empty());
    }
    EXPECT_EQ(decoder.pending(), before);
}

TEST(SdlPictureDecoder, ManyPicturesAskedAtOnceAllArrive) {
    TempDir dir;
    SdlPictureDecoder& decoder = SdlPictureDecoder::instance();
    const std::size_t before = decoder.pending();
    std::vector<std::string> files;
    for (int i = 0; i < 24; ++i) {
        std::string name = std::to_string(i);  // appended: GCC 12 warns falsely on "p" + ...
        name += ".png";
        files.push_back(dir.file(name));
        auto level = static_cast<std::uint8_t>(i * 10);
        ASSERT_TRUE(writeSolidPng(files.back(), 16, 16, {level, 0, 0, 255}));
    }
    for (const auto& f : files) decoder.request(f);
    // Taken in reverse: some are done, some on their way, some still waiting their turn.
    for (int i = 23; i >= 0; --i) {
        Taken t(decoder.take(files[static_cast<std::size_t>(i)]));
        ASSERT_NE(t.p.pixels, nullptr) << t.p.error;
        EXPECT_EQ(pixelAt(t.p.pixels, 8, 8).r, i * 10);
    }
    EXPECT_EQ(decoder.pending(), before);
}

// A picture reduced for a small window: each pixel the alpha-weighted average of what it covers,
// so that transparent pixels lend no colour, and parts of a sheet that meet on the reduced grid
// do not run into each other.
TEST(SdlPictureDecoder, ReducedPicturesAverageWhatEachPixelCovers) {
    TempDir dir;
    const std::string png = dir.file("sheet.png");
    // Left half: red with every other column transparent; right half: opaque blue.
    ASSERT_TRUE(writePng(png, 8, 4, [](int x, int) {
        return x < 4 ? (x % 2 == 0 ? kRed : Color4B{0, 255, 0, 0}) : Color4B{0, 0, 255, 255};
    }));
    DecodedPicture half = decodePicture(png, 0.5f);
    Taken t(half);
    ASSERT_NE(t.p.pixels, nullptr) << t.p.error;
    EXPECT_EQ(t.p.pixels->w, 4);
    EXPECT_EQ(t.p.pixels->h, 2);
    EXPECT_FLOAT_EQ(t.p.scaleX, 0.5f);
    EXPECT_EQ(t.p.pixels->format->format, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_EQ(pixelAt(t.p.pixels, 0, 0), (Color4B{255, 0, 0, 128}));  // red at half cover, not darkened
    EXPECT_EQ(pixelAt(t.p.pixels, 1, 1), (Color4B{255, 0, 0, 128}));
    EXPECT_EQ(pixelAt(t.p.pixels, 2, 0), (Color4B{0, 0, 255, 255}));  // the blue half stays pure
    EXPECT_EQ(pixelAt(t.p.pixels, 3, 1), (Color4B{0, 0, 255, 255}));

    // A reduction off the grid rounds its size up and blends what straddles an edge.
    Taken third(decodePicture(png, 0.3f));
    ASSERT_NE(third.p.pixels, nullptr);
    EXPECT_EQ(third.p.pixels->w, 3);
    EXPECT_EQ(third.p.pixels->h, 2);
    const Color4B mid = pixelAt(third.p.pixels, 1, 0);
    EXPECT_GT(mid.b, 0);
    EXPECT_GT(mid.r, 0);

    // An opaque JPEG stays opaque when reduced.
    const std::string jpg = dir.file("grey.jpg");
    {
        SurfacePtr grey(SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 24, SDL_PIXELFORMAT_RGB24));
        ASSERT_NE(grey, nullptr);
        SDL_FillRect(grey.get(), nullptr, SDL_MapRGB(grey->format, 200, 100, 50));
        ASSERT_EQ(IMG_SaveJPG(grey.get(), jpg.c_str(), 100), 0);
    }
    Taken j(decodePicture(jpg, 0.25f));
    ASSERT_NE(j.p.pixels, nullptr);
    EXPECT_TRUE(j.p.opaque);
    EXPECT_EQ(j.p.pixels->w, 4);
    const Color4B c = pixelAt(j.p.pixels, 2, 2);
    EXPECT_EQ(c.a, 255);
    EXPECT_NEAR(c.r, 200, 3);
    EXPECT_NEAR(c.g, 100, 3);
    EXPECT_NEAR(c.b, 50, 3);
}

// The decoder gives pictures at the scale asked for when they are taken, decoding again one
// that was decoded ahead at another (the window changed size meanwhile).
TEST(SdlPictureDecoder, APictureDecodedAtAnotherScaleIsDecodedAgain) {
    TempDir dir;
    const std::string png = dir.file("solid.png");
    ASSERT_TRUE(writeSolidPng(png, 16, 16, kGreen));
    SdlPictureDecoder& decoder = SdlPictureDecoder::instance();
    const float was = decoder.scale();
    // Decoded ahead at one scale, taken at another: the width it comes at.
    for (const auto& [ahead, taken, width] : {std::tuple{0.25f, 0.5f, 8}, std::tuple{1.0f, 0.5f, 8}, std::tuple{0.5f, 0.5f, 8}}) {
        decoder.setScale(ahead);
        decoder.request(png);
        decoder.waitUntilDecoded();
        decoder.setScale(taken);
        Taken t(decoder.take(png));
        ASSERT_NE(t.p.pixels, nullptr);
        EXPECT_EQ(t.p.pixels->w, width) << "decoded at " << ahead << ", taken at " << taken;
    }
    decoder.setScale(was);
}

// An interlaced PNG (the picture in seven passes) decodes whole and reduced like any other:
// 4 x 4, its left half red, its right half half-transparent blue.
TEST(SdlPictureDecoder, AnInterlacedPngDecodesWholeAndReduced) {
    const unsigned char file[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x01, 0xde, 0xf6, 0xae, 0xe8, 0x00,
        0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x44, 0x0c, 0xff,
        0x1b, 0x18, 0x20, 0x2c, 0x9c, 0x0c, 0x38, 0x07, 0x9b, 0x00, 0x00, 0xc7, 0x22, 0x1b, 0xe9, 0x4e, 0x7a,
        0x27, 0x79, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    TempDir dir;
    const std::string png = dir.file("interlaced.png");
    std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
    const Color4B blue{0, 0, 255, 128};
    for (float scale : {1.0f, 0.5f}) {
        Taken t(decodePicture(png, scale));
        ASSERT_NE(t.p.pixels, nullptr) << scale << ": " << t.p.error;
        const int n = scale < 1 ? 2 : 4;
        EXPECT_EQ(t.p.pixels->w, n);
        EXPECT_EQ(t.p.pixels->h, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) EXPECT_EQ(pixelAt(t.p.pixels, x, y), x < n / 2 ? kRed : blue) << x << "," << y;
    }
}

}  // namespace
}  // namespace gf::test
