// The SDL renderer drawing scenes offscreen: positions, the y flip, source rectangles, tint,
// opacity, blending, atlas digits, text, the fade between scenes, screenshots, and frames that
// redraw only what changed.
#include "engine/sdl/SdlRenderer.h"

#include <SDL_image.h>

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/assets/FileSystem.h"
#include "engine/assets/Texture.h"
#include "engine/core/LabelAtlas.h"
#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"
#include "engine/ui/Widget.h"
#include "tests/desktop/TestFiles.h"
#include "engine/sdl/TextCache.h"
#include "tests/support/Harness.h"

namespace gf::test {
namespace {

constexpr Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};
constexpr int kTol = 8;

// A 320 × 568 frame: the 640 × 1136 design canvas at half scale.
class SdlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileSystem::setResourceRoot(dir.path());
        FileSystem::setSearchPaths({});
        ASSERT_TRUE(writeSolidPng(dir.file("red.png"), 4, 4, kRed));
        ASSERT_TRUE(writeSolidPng(dir.file("white.png"), 4, 4, kWhite));
        // Quarters: green top-left, blue top-right, red bottom-left, white bottom-right.
        ASSERT_TRUE(writePng(dir.file("quarters.png"), 8, 8, [](int x, int y) {
            return y < 4 ? (x < 4 ? kGreen : kBlue) : (x < 4 ? kRed : kWhite);
        }));
        // Digits 0 to 9 in 8 × 8 cells, five to a row; digit d is grey level 20 × (d + 1).
        ASSERT_TRUE(writePng(dir.file("digits.png"), 40, 16, [](int x, int y) {
            auto d = static_cast<std::uint8_t>((y / 8) * 5 + x / 8);
            std::uint8_t g = static_cast<std::uint8_t>(20 * (d + 1));
            return Color4B{g, g, g, 255};
        }));
        scene = Scene::create();
        h.engine.runWithScene(scene);
    }
    void TearDown() override { TextureCache::instance().clear(); }

    void background(Color4B c) { scene->addChild(ColorLayer::create(c), -10); }
    Sprite* sprite(const std::string& file, Vec2 at, float scale = 10) {
        Sprite* s = Sprite::create(file);
        EXPECT_NE(s, nullptr) << file;
        if (!s) return Sprite::create();
        s->setPosition(at);
        s->setScale(scale);
        scene->addChild(s);
        return s;
    }
    void render() {
        shot = renderSceneToSurface(h.engine, 320, 568);
        ASSERT_NE(shot, nullptr);
        ASSERT_EQ(shot->w, 320);
        ASSERT_EQ(shot->h, 568);
    }
    // The drawn colour at a design point.
    Color4B at(float x, float y) const {
        Vec2 p = h.engine.getView().designToPixel({x, y});
        return pixelAt(shot.get(), static_cast<int>(p.x), static_cast<int>(p.y));
    }

    TempDir dir;
    Harness h{{320, 568}};
    Scene* scene = nullptr;
    SurfacePtr shot;
};

TEST_F(SdlRendererTest, SpritesLandAtTheirDesignPositionsWithYUp) {
    background(kBlack);
    sprite("red.png", {100, 200});   // 40 × 40 design units around (100, 200)
    sprite("white.png", {500, 1000});
    render();
    struct Probe {
        float x, y;
        Color4B expected;
    } probes[] = {
        {100, 200, kRed}, {84, 184, kRed}, {116, 216, kRed}, {76, 200, kBlack}, {124, 200, kBlack},
        {100, 176, kBlack}, {100, 224, kBlack}, {500, 1000, kWhite}, {500, 200, kBlack}, {100, 1000, kBlack},
    };
    for (const auto& p : probes) EXPECT_PRED3(near, at(p.x, p.y), p.expected, kTol) << p.x << "," << p.y;
    // The low design point is low on the picture: pixel row 568 − 200 / 2.
    EXPECT_PRED3(near, pixelAt(shot.get(), 50, 468), kRed, kTol);
    EXPECT_PRED3(near, pixelAt(shot.get(), 250, 68), kWhite, kTol);
}

TEST_F(SdlRendererTest, SourceRectangleRotationAndFlipShowTheRightQuarters) {
    background(kBlack);
    sprite("quarters.png", {160, 800}, 5);  // 40 × 40 design units, each quarter 20 × 20
    sprite("quarters.png", {160, 500}, 5)->setRotation(180);
    sprite("quarters.png", {160, 200}, 5)->setFlippedX(true);
    sprite("quarters.png", {480, 500}, 5)->setRotation(90);  // clockwise
    sprite("quarters.png", {480, 200}, 5)->setScaleY(-5);     // upside down, not turned
    // A frame of the right half only (texture pixels, y down from the top).
    auto* tex = TextureCache::instance().addImage("quarters.png");
    ASSERT_NE(tex, nullptr);
    Sprite* part = Sprite::createWithSpriteFrame(makeRef<SpriteFrame>(tex, Rect(4, 0, 4, 8)).get());
    part->setPosition(480, 800);
    part->setScale(5);
    scene->addChild(part);
    render();
    // Top-left, top-right, bottom-left, bottom-right of each, 10 design units in from the corners.
    struct Case {
        const char* what;
        float x, y, half;
        Color4B tl, tr, bl, br;
    } cases[] = {
        {"upright", 160, 800, 20, kGreen, kBlue, kRed, kWhite},
        {"half turn", 160, 500, 20, kWhite, kRed, kBlue, kGreen},
        {"mirrored", 160, 200, 20, kBlue, kGreen, kWhite, kRed},
        {"quarter turn", 480, 500, 20, kRed, kGreen, kWhite, kBlue},
        {"upside down", 480, 200, 20, kRed, kWhite, kGreen, kBlue},
        {"right half", 480, 800, 10, kBlue, kBlue, kWhite, kWhite},
    };
    for (const auto& c : cases) {
        float dx = c.half / 2, dy = 10;
        EXPECT_PRED3(near, at(c.x - dx, c.y + dy), c.tl, kTol) << c.what << " top-left";
        EXPECT_PRED3(near, at(c.x + dx, c.y + dy), c.tr, kTol) << c.what << " top-right";
        EXPECT_PRED3(near, at(c.x - dx, c.y - dy), c.bl, kTol) << c.what << " bottom-left";
        EXPECT_PRED3(near, at(c.x + dx, c.y - dy), c.br, kTol) << c.what << " bottom-right";
    }
    EXPECT_PRED3(near, at(480 - 15, 800), kBlack, kTol);  // the right half is 20 units wide
}

TEST_F(SdlRendererTest, TurnedPicturesFilledByTheRendererMatchSdlsTriangles) {
    // A picture with a gradient in both directions and an alpha ramp, turned, tinted, faded,
    // blended and added: filled by the renderer's own loop and by SDL, the pixels agree but
    // for a few along the edges (the two round edge pixels differently).
    ASSERT_TRUE(writePng(dir.file("ramp.png"), 32, 32, [](int x, int y) {
        return Color4B{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 90,
                       static_cast<std::uint8_t>(100 + x * 4)};
    }));
    background({30, 40, 50, 255});
    struct Turned {
        Vec2 at;
        float rotation;
        BlendMode blend;
        Color3B tint;
        std::uint8_t opacity;
    } turned[] = {
        {{160, 850}, 30, BlendMode::Normal, {255, 255, 255}, 255},
        {{460, 850}, 135, BlendMode::Additive, {255, 255, 255}, 255},
        {{160, 450}, -70, BlendMode::Normal, {255, 128, 0}, 160},
        {{460, 450}, 200, BlendMode::Additive, {100, 255, 200}, 120},
    };
    long covered = 0;
    for (const auto& t : turned) {
        Sprite* s = sprite("ramp.png", t.at, 5);
        s->setRotation(t.rotation);
        s->setBlendMode(t.blend);
        s->setColor(t.tint);
        s->setOpacity(t.opacity);
    }
    auto draw = [&](bool own) {
        auto r = SdlRenderer::createOffscreen(h.engine.getView(), 320, 568);
        EXPECT_NE(r, nullptr);
        if (!r) return SurfacePtr();
        r->setOwnRotatedFill(own);
        r->setReducedPictures(false);  // both fill the file's own pixels
        h.engine.setRenderer(r.get());
        h.engine.drawFrame();
        h.engine.setRenderer(nullptr);
        return r->copyFrame();
    };
    SurfacePtr ours = draw(true), sdls = draw(false);
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(sdls, nullptr);
    long differ = 0;
    const Color4B back{30, 40, 50, 255};
    for (int y = 0; y < 568; ++y) {
        for (int x = 0; x < 320; ++x) {
            const Color4B a = pixelAt(ours.get(), x, y), b = pixelAt(sdls.get(), x, y);
            if (!near(b, back, 0)) ++covered;
            if (!near(a, b, 12)) ++differ;
        }
    }
    EXPECT_GT(covered, 4 * 2500);  // four pictures of some 80 × 80 pixels were drawn
    EXPECT_LT(differ, covered / 25) << differ << " of " << covered << " pixels differ";
}

TEST_F(SdlRendererTest, SmallTurnedPicturesCopiedAlreadyTurnedLookAsWhenFilled) {
    // Sparks: small pictures turned by any angle, added or blended, tinted and faded. Copied from
    // copies turned by the nearest of 32 steps (at the nearest whole pixel), each shines as much
    // as when filled turned exactly, and its light lies where it did, within a pixel.
    ASSERT_TRUE(writePng(dir.file("spark.png"), 16, 16, [](int x, int y) {
        const int dx = x - 8, dy = y - 8;
        // Brighter to the right: where its light lies shows how it is turned.
        const int a = std::max(0, 255 - 16 * (dx * dx + dy * dy) / 4) * x / 15;
        return Color4B{255, static_cast<std::uint8_t>(100 + x * 9), static_cast<std::uint8_t>(y * 12), static_cast<std::uint8_t>(a)};
    }));
    background({20, 30, 60, 255});
    std::vector<Vec2> at;
    for (int k = 0; k < 12; ++k) {
        const Vec2 p{80.0f + 120.0f * static_cast<float>(k % 4), 200.0f + 250.0f * static_cast<float>(k / 4)};
        Sprite* s = sprite("spark.png", p, 1.7f + 0.2f * static_cast<float>(k % 3));
        s->setRotation(17.0f + 29.0f * static_cast<float>(k));
        s->setBlendMode(k % 2 ? BlendMode::Additive : BlendMode::Normal);
        s->setColor({255, static_cast<std::uint8_t>(120 + 10 * k), 80});
        s->setOpacity(static_cast<std::uint8_t>(255 - 12 * k));
        at.push_back(p);
    }
    auto draw = [&](bool turnedCopies, std::size_t* kept) {
        auto r = SdlRenderer::createOffscreen(h.engine.getView(), 320, 568);
        EXPECT_NE(r, nullptr);
        if (!r) return SurfacePtr();
        r->setTurnedSprites(turnedCopies);
        r->setReducedPictures(false);
        h.engine.setRenderer(r.get());
        h.engine.drawFrame();
        h.engine.setRenderer(nullptr);
        *kept = r->turnedSpritesKept();
        return r->copyFrame();
    };
    std::size_t keptCopied = 0, keptFilled = 0;
    SurfacePtr copied = draw(true, &keptCopied), filled = draw(false, &keptFilled);
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(keptCopied, 12u);
    EXPECT_EQ(keptFilled, 0u);
    // Around each spark: how much it changed the background, and where its middle is.
    const Color4B back{20, 30, 60, 255};
    for (const Vec2& p : at) {
        const Vec2 px = h.engine.getView().designToPixel(p);
        auto light = [&](const SDL_Surface* s, double& sum, double& mx, double& my) {
            sum = mx = my = 0;
            for (int y = static_cast<int>(px.y) - 20; y <= static_cast<int>(px.y) + 20; ++y)
                for (int x = static_cast<int>(px.x) - 20; x <= static_cast<int>(px.x) + 20; ++x) {
                    const Color4B c = pixelAt(s, x, y);
                    const double d = std::abs(c.r - back.r) + std::abs(c.g - back.g) + std::abs(c.b - back.b);
                    sum += d, mx += d * x, my += d * y;
                }
            mx /= sum, my /= sum;
        };
        double a = 0, ax = 0, ay = 0, b = 0, bx = 0, by = 0;
        light(copied.get(), a, ax, ay);
        light(filled.get(), b, bx, by);
        ASSERT_GT(b, 1000) << "nothing drawn at " << p.x << "," << p.y;
        EXPECT_NEAR(a / b, 1.0, 0.12) << "at " << p.x << "," << p.y;
        EXPECT_NEAR(ax, bx, 0.8);
        EXPECT_NEAR(ay, by, 0.8);
    }
}

TEST_F(SdlRendererTest, TintOpacityAndBlendModes) {
    ColorLayer* red = ColorLayer::create(kRed);
    scene->addChild(red, -10);
    Sprite* tinted = sprite("white.png", {100, 900});
    tinted->setColor({0, 0, 255});
    Sprite* half = sprite("white.png", {300, 900});
    half->setOpacity(128);
    Sprite* added = sprite("white.png", {500, 900});
    added->setColor({0, 255, 0});
    added->setBlendMode(BlendMode::Additive);
    Sprite* hidden = sprite("white.png", {100, 300});
    hidden->setVisible(false);
    Sprite* clear = sprite("white.png", {300, 300});
    clear->setOpacity(0);
    render();
    EXPECT_PRED3(near, at(100, 900), kBlue, kTol);                    // tint replaces white
    EXPECT_PRED3(near, at(300, 900), (Color4B{255, 128, 128, 255}), kTol);  // half white over red
    EXPECT_PRED3(near, at(500, 900), (Color4B{255, 255, 0, 255}), kTol);    // green added to red
    EXPECT_PRED3(near, at(100, 300), kRed, kTol);
    EXPECT_PRED3(near, at(300, 300), kRed, kTol);
}

TEST_F(SdlRendererTest, ColourLayersAndCascadedOpacity) {
    background(kBlack);
    ColorLayer* box = ColorLayer::create(kGreen);
    box->setContentSize({200, 100});
    box->setPosition(100, 100);  // covers (100..300, 100..200)
    scene->addChild(box);
    Node* dim = Node::create();
    dim->setOpacity(128);
    scene->addChild(dim);
    Sprite* s = Sprite::create("white.png");
    s->setScale(10);
    s->setPosition(500, 500);
    dim->addChild(s);
    render();
    EXPECT_PRED3(near, at(110, 110), kGreen, kTol);
    EXPECT_PRED3(near, at(290, 190), kGreen, kTol);
    EXPECT_PRED3(near, at(310, 150), kBlack, kTol);
    EXPECT_PRED3(near, at(200, 210), kBlack, kTol);
    EXPECT_PRED3(near, at(500, 500), (Color4B{128, 128, 128, 255}), kTol);
}

TEST_F(SdlRendererTest, AtlasDigitsAreDrawnInOrderFromTheirCells) {
    background(kBlack);
    LabelAtlas* label = LabelAtlas::create("2709", "digits.png", 8, 8, '0');
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint({0, 0});
    label->setScale(10);  // each digit 80 × 80 design units
    label->setPosition(0, 500);
    scene->addChild(label);
    render();
    const int digits[] = {2, 7, 0, 9};
    for (int i = 0; i < 4; ++i) {
        auto g = static_cast<std::uint8_t>(20 * (digits[i] + 1));
        EXPECT_PRED3(near, at(40.0f + 80.0f * i, 540), (Color4B{g, g, g, 255}), kTol) << "digit " << i;
    }
    EXPECT_PRED3(near, at(360, 540), kBlack, kTol);
}

TEST_F(SdlRendererTest, TextDrawsGlyphsInTheTextColourWhereItsAlignmentPutsThem) {
    if (findFontFile().empty()) GTEST_SKIP() << "no DejaVu Sans font (fonts-dejavu-core) to draw text with";
    // Three lines in 400 × 100 boxes from x = 100: left, centred, right aligned.
    const float boxY[3] = {800, 500, 200};
    for (int align = 0; align < 3; ++align) {
        ui::Text* text = ui::Text::create("WWWW", 60);
        text->setTextColor({0, 255, 0, 255});
        text->setAlignment(align);
        text->setAnchorPoint({0, 0});
        text->setContentSize({400, 100});
        text->setPosition(100, boxY[align]);
        scene->addChild(text);
    }
    background(kBlack);
    render();
    struct Bounds {
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        int count = 0;
    } lines[3];
    int stray = 0, wrongColour = 0;
    for (int py = 0; py < 568; ++py) {
        for (int px = 0; px < 320; ++px) {
            Color4B c = pixelAt(shot.get(), px, py);
            if (c.g < 128) continue;
            if (c.r > 40 || c.b > 40) ++wrongColour;
            Vec2 d = h.engine.getView().pixelToDesign({px + 0.5f, py + 0.5f});
            int line = -1;
            for (int i = 0; i < 3; ++i)
                if (d.x >= 98 && d.x <= 502 && d.y >= boxY[i] - 2 && d.y <= boxY[i] + 102) line = i;
            if (line < 0) {
                ++stray;
                continue;
            }
            Bounds& b = lines[line];
            b.minX = std::min(b.minX, d.x), b.maxX = std::max(b.maxX, d.x);
            b.minY = std::min(b.minY, d.y), b.maxY = std::max(b.maxY, d.y);
            ++b.count;
        }
    }
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(wrongColour, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(lines[i].count, 200) << "line " << i;  // four bold W at 30 pixels cover far more
        EXPECT_NEAR((lines[i].minY + lines[i].maxY) / 2, boxY[i] + 50, 15) << "line " << i;
        EXPECT_GT(lines[i].maxX - lines[i].minX, 150) << "line " << i;
    }
    EXPECT_NEAR(lines[0].minX, 100, 8);
    EXPECT_NEAR((lines[1].minX + lines[1].maxX) / 2, 300, 8);
    EXPECT_NEAR(lines[2].maxX, 500, 8);
}

TEST_F(SdlRendererTest, ALineWiderThanItsBoxIsDrawnSmallerToFitIt) {
    if (findFontFile().empty()) GTEST_SKIP() << "no DejaVu Sans font (fonts-dejavu-core) to draw text with";
    // At 40 units this line is about twice as wide as its 300-unit box.
    ui::Text* text = ui::Text::create("Congratulations! Enjoy glimmerFold?", 40);
    text->setTextColor({0, 255, 0, 255});
    text->setAnchorPoint({0, 0});
    text->setContentSize({300, 60});
    text->setPosition(170, 500);
    scene->addChild(text);
    background(kBlack);
    render();
    int inside = 0, outside = 0;
    float minX = 1e9f, maxX = -1e9f;
    for (int py = 0; py < 568; ++py)
        for (int px = 0; px < 320; ++px) {
            if (pixelAt(shot.get(), px, py).g < 128) continue;
            const Vec2 d = h.engine.getView().pixelToDesign({px + 0.5f, py + 0.5f});
            if (d.x >= 168 && d.x <= 472) {
                ++inside;
                minX = std::min(minX, d.x), maxX = std::max(maxX, d.x);
            } else {
                ++outside;
            }
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 200);
    EXPECT_GT(maxX - minX, 250) << "made small enough to fit, not smaller";
}

// The rows of pixels a line of text lights, by the lit pixels of each row (a row with none is
// left out).
std::vector<int> litRows(SDL_Surface* s, int x0, int y0, int x1, int y1) {
    std::vector<int> rows;
    for (int y = y0; y < y1; ++y) {
        int lit = 0;
        for (int x = x0; x < x1; ++x) lit += pixelAt(s, x, y).g >= 128;
        if (lit) rows.push_back(lit);
    }
    return rows;
}

TEST_F(SdlRendererTest, SmallTextInAScaledPanelKeepsEveryRowOfItsLetters) {
    if (findFontFile().empty()) GTEST_SKIP() << "no DejaVu Sans font (fonts-dejavu-core) to draw text with";
    // "gy" at 20 units in a panel scaled to 0.8, at half scale: 8 pixels, placed off the pixel
    // grid. Every row of the glyphs as rasterised shows, the descenders' bottoms too.
    auto* panel = ui::Widget::create();
    panel->setScale(0.8f);
    panel->setPosition(100.3f, 500.7f);
    scene->addChild(panel);
    ui::Text* text = ui::Text::create("gy", 20);
    text->setTextColor({0, 255, 0, 255});
    text->setAnchorPoint({0, 0});
    text->setContentSize({60, 40});
    panel->addChild(text);
    background(kBlack);
    render();
    const Vec2 low = h.engine.getView().designToPixel({100, 540}), high = h.engine.getView().designToPixel({160, 500});
    const std::vector<int> drawn = litRows(shot.get(), static_cast<int>(low.x), static_cast<int>(low.y),
                                           static_cast<int>(high.x) + 2, static_cast<int>(high.y) + 2);

    SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target.get());
    ASSERT_NE(sdl, nullptr);
    std::vector<int> rasterised;
    {
        TextCache cache(sdl);
        const TextCache::Entry* e = cache.find("gy", 8);
        ASSERT_NE(e, nullptr);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_SetTextureBlendMode(e->texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(e->texture, 0, 255, 0);
        const SDL_Rect at{2, 2, e->width, e->height};
        SDL_RenderCopy(sdl, e->texture, nullptr, &at);
        rasterised = litRows(target.get(), 0, 0, 64, 64);
    }
    SDL_DestroyRenderer(sdl);
    EXPECT_EQ(drawn, rasterised);
}

TEST_F(SdlRendererTest, FadeDimsTheOldSceneThenRaisesTheNewOne) {
    background(kWhite);
    h.frames(1);
    Scene* next = Scene::create();
    next->addChild(ColorLayer::create(kRed));
    h.engine.replaceScene(next, 1.0f);
    h.frames(16);  // a quarter of the way: the old scene at about half brightness
    render();
    Color4B quarter = at(320, 568);
    EXPECT_NEAR(quarter.r, 128, 24);
    EXPECT_EQ(quarter.r, quarter.g);
    h.frames(15);  // half way: black
    render();
    EXPECT_PRED3(near, at(320, 568), kBlack, 24);
    h.frames(31);  // the new scene, fully up
    render();
    EXPECT_PRED3(near, at(320, 568), kRed, kTol);
}

TEST_F(SdlRendererTest, TexturesSurviveTheRendererThatFirstDrewThem) {
    // Each offscreen render makes and drops a renderer; the texture must upload again.
    background(kBlack);
    sprite("red.png", {320, 568});
    for (int i = 0; i < 3; ++i) {
        render();
        EXPECT_PRED3(near, at(320, 568), kRed, kTol) << "render " << i;
    }
}

TEST_F(SdlRendererTest, UndecodableImageDrawsNothingAndTheRestStillDraws) {
    // A PNG signature and size header with no picture data behind it.
    static const char kHeader[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x04\0\0\0\x04\x08\x06\0\0\0";
    std::string header(kHeader, sizeof kHeader - 1);
    std::ofstream(dir.file("broken.png"), std::ios::binary) << header << "garbage";
    background(kBlack);
    Sprite* broken = Sprite::create("broken.png");
    ASSERT_NE(broken, nullptr);  // the header is fine; the pixels are not
    broken->setScale(10);
    broken->setPosition(100, 100);
    scene->addChild(broken);
    sprite("red.png", {500, 500});
    render();
    render();  // a second time: the failure is remembered, not retried
    EXPECT_PRED3(near, at(100, 100), kBlack, kTol);
    EXPECT_PRED3(near, at(500, 500), kRed, kTol);
}

TEST_F(SdlRendererTest, CapturedFrameIsWrittenAsPng) {
    background(kBlue);
    sprite("red.png", {320, 568});
    auto r = SdlRenderer::createOffscreen(h.engine.getView(), 320, 568);
    ASSERT_NE(r, nullptr);
    h.engine.setRenderer(r.get());
    std::string path = dir.file("frame.png");
    r->captureNextFrame(path);
    h.engine.drawFrame();
    h.engine.setRenderer(nullptr);
    ASSERT_TRUE(r->captureDone());
    ASSERT_EQ(r->captureResult(), "");
    SurfacePtr back(IMG_Load(path.c_str()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, 320);
    EXPECT_EQ(back->h, 568);
    EXPECT_PRED3(near, pixelAt(back.get(), 160, 284), kRed, kTol);
    EXPECT_PRED3(near, pixelAt(back.get(), 10, 10), kBlue, kTol);
    // A folder that does not exist: a clear error, no crash.
    r->captureNextFrame(dir.file("no/such/folder/frame.png"));
    h.engine.setRenderer(r.get());
    h.engine.drawFrame();
    h.engine.setRenderer(nullptr);
    EXPECT_NE(r->captureResult(), "");
}

TEST_F(SdlRendererTest, PicturesWithoutAlphaStillFadeAndRepeatedFramesDrawTheSame) {
    // A JPEG has no alpha: at full opacity it covers, at half opacity it still blends.
    {
        SurfacePtr white(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 24, SDL_PIXELFORMAT_RGB24));
        ASSERT_NE(white, nullptr);
        SDL_FillRect(white.get(), nullptr, SDL_MapRGB(white->format, 255, 255, 255));
        ASSERT_EQ(IMG_SaveJPG(white.get(), dir.file("white.jpg").c_str(), 95), 0);
    }
    background(kRed);
    sprite("white.jpg", {100, 900}, 5);
    sprite("white.jpg", {300, 900}, 5)->setOpacity(128);
    Sprite* tinted = sprite("quarters.png", {160, 400}, 5);
    // One renderer over several frames: a picture shown at the same scaled size again is drawn
    // from a copy kept at that size, and must look as it did the first time, tint included.
    auto r = SdlRenderer::createOffscreen(h.engine.getView(), 320, 568);
    ASSERT_NE(r, nullptr);
    h.engine.setRenderer(r.get());
    std::vector<SurfacePtr> frames;
    for (int i = 0; i < 3; ++i) {
        h.engine.drawFrame();
        frames.push_back(r->copyFrame());
        ASSERT_NE(frames.back(), nullptr);
    }
    tinted->setColor({0, 0, 255});
    h.engine.drawFrame();
    SurfacePtr blue = r->copyFrame();
    h.engine.setRenderer(nullptr);
    shot = std::move(frames[0]);
    EXPECT_PRED3(near, at(100, 900), kWhite, kTol);
    EXPECT_PRED3(near, at(300, 900), (Color4B{255, 128, 128, 255}), kTol);
    for (int y = 0; y < 568; y += 3)
        for (int x = 0; x < 320; x += 3)
            for (int i : {1, 2})
                ASSERT_PRED3(near, pixelAt(frames[static_cast<std::size_t>(i)].get(), x, y), pixelAt(shot.get(), x, y), 2)
                    << "frame " << i << " at " << x << "," << y;
    shot = std::move(blue);
    EXPECT_PRED3(near, at(150, 410), kBlack, kTol);  // green × blue
    EXPECT_PRED3(near, at(170, 410), kBlue, kTol);   // blue × blue
    EXPECT_PRED3(near, at(170, 390), kBlue, kTol);   // white × blue
}

TEST_F(SdlRendererTest, RedrawingOnlyWhatChangedGivesTheFramesDrawnWhole) {
    // A busy little scene over 40 frames: a still picture, one moving, one turning and shining
    // additively, one fading out, text that changes, a sprite that comes and one that goes.
    // Played once with a renderer that keeps its target and redraws only where something
    // differs, and once with one that draws every frame whole: the frames must match.
    const bool withText = !findFontFile().empty();
    auto play = [&](SdlRenderer& r, const std::function<void(int)>& afterFrame) {
        scene = Scene::create();
        background(kBlack);
        sprite("quarters.png", {160, 300}, 10);
        sprite("red.png", {40, 900}, 8)->runAction(MoveBy::create(0.5, {200, -40}));
        Sprite* turner = sprite("quarters.png", {400, 600}, 12);
        turner->setBlendMode(BlendMode::Additive);
        turner->runAction(RotateBy::create(0.5, 90));
        sprite("white.png", {500, 150}, 10)->runAction(FadeOut::create(0.4));
        Sprite* leaving = sprite("white.png", {100, 100}, 6);
        ui::Text* text = nullptr;
        if (withText) {
            text = ui::Text::create("0", 40);
            text->setPosition(320, 1000);
            scene->addChild(text);
        }
        h.engine.replaceScene(scene);
        h.engine.setRenderer(&r);
        for (int frame = 0; frame < 40; ++frame) {
            if (frame == 10) leaving->removeFromParent();
            if (frame == 20) sprite("red.png", {250, 450}, 5);
            if (text && frame % 7 == 0) text->setString(std::to_string(frame));
            Node::markSceneChanged();  // every frame drawn, changed or not
            h.frames(1);
            afterFrame(frame);
        }
        h.engine.setRenderer(nullptr);
    };
    auto whole = SdlRenderer::createOffscreen(h.engine.getView(), 320, 568);
    ASSERT_NE(whole, nullptr);
    whole->setPartialRedraw(false);
    std::vector<SurfacePtr> expected;
    play(*whole, [&](int) { expected.push_back(whole->copyFrame()); });

    auto r = SdlRenderer::createOffscreen(h.engine.getView(), 320, 568);
    ASSERT_NE(r, nullptr);
    int partial = 0, unchanged = 0;
    play(*r, [&](int frame) {
        if (r->lastFramePixels() == 0)
            ++unchanged;  // after the actions: nothing redrawn, the target holds the last frame
        else if (r->lastFramePixels() < 320L * 568)
            ++partial;
        SurfacePtr kept = r->copyFrame();
        ASSERT_NE(kept, nullptr);
        const SDL_Surface* want = expected[static_cast<std::size_t>(frame)].get();
        for (int y = 0; y < 568; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_PRED3(near, pixelAt(kept.get(), x, y), pixelAt(want, x, y), 2)
                    << "frame " << frame << " at " << x << "," << y;
    });
    EXPECT_GT(partial, 20);  // most frames changed only in places
    EXPECT_GT(unchanged, 0);

    // Drawn whole on request (an exposed window), or always with partial redraw off.
    h.engine.setRenderer(r.get());
    r->invalidate();
    h.engine.drawFrame();
    EXPECT_EQ(r->lastFramePixels(), 320L * 568);
    h.engine.drawFrame();
    EXPECT_EQ(r->lastFramePixels(), 0);
    r->setPartialRedraw(false);
    h.engine.drawFrame();
    EXPECT_EQ(r->lastFramePixels(), 320L * 568);
    h.engine.setRenderer(nullptr);
}

TEST_F(SdlRendererTest, RectanglesRedrawnOverTheKeptBaseGiveTheFramesDrawnWhole) {
    // A still background of pictures under a picture that moves: once the first operations have
    // stayed the same a while they are kept as the base that redrawn rectangles start from. A
    // picture of the base that fades (frames 75 to 84) ends the base until the rest stays put
    // again. Every frame must match the same frame drawn whole, in step after step.
    auto play = [&](SdlRenderer& r, const std::function<void(int)>& afterFrame) {
        scene = Scene::create();
        background(kBlack);
        for (int k = 0; k < 6; ++k) sprite(k % 2 ? "quarters.png" : "white.png", {60.0f + 100.0f * k, 400}, 9);
        Sprite* fading = sprite("red.png", {300, 700}, 12);
        Sprite* moving = sprite("quarters.png", {40, 380}, 6);
        moving->setBlendMode(BlendMode::Additive);
        h.engine.replaceScene(scene);
        h.engine.setRenderer(&r);
        for (int frame = 0; frame < 140; ++frame) {
            moving->setPosition({40.0f + 4.0f * static_cast<float>(frame), 380.0f + static_cast<float>(frame % 7)});
            if (frame >= 75 && frame < 85) fading->setOpacity(static_cast<std::uint8_t>(255 - 20 * (frame - 74)));
            h.frames(1);
            afterFrame(frame);
        }
        h.engine.setRenderer(nullptr);
    };
    auto whole = SdlRenderer::createOffscreen(h.engine.getView(), 320, 568);
    ASSERT_NE(whole, nullptr);
    whole->setPartialRedraw(false);
    std::vector<SurfacePtr> expected;
    play(*whole, [&](int) { expected.push_back(whole->copyFrame()); });

    auto r = SdlRenderer::createOffscreen(h.engine.getView(), 320, 568);
    ASSERT_NE(r, nullptr);
    std::vector<std::size_t> base;
    play(*r, [&](int frame) {
        base.push_back(r->baseOperations());
        SurfacePtr kept = r->copyFrame();
        ASSERT_NE(kept, nullptr);
        const SDL_Surface* want = expected[static_cast<std::size_t>(frame)].get();
        for (int y = 0; y < 568; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_PRED3(near, pixelAt(kept.get(), x, y), pixelAt(want, x, y), 2)
                    << "frame " << frame << " at " << x << "," << y;
    });
    // The background, the six pictures and the red one; none while it fades; then a base again.
    EXPECT_EQ(base[70], 8u);
    EXPECT_EQ(base[80], 0u);
    EXPECT_GE(base[139], 7u);
}

TEST_F(SdlRendererTest, RectanglesDrawnAsBeforeAreCopiedFromThenPixelForPixel) {
    // A loop of six looks (a pulse: a picture that rises, grows and fades, one turned and added
    // over it, the picture under both unchanged) shown over and over, with a picture that moves
    // on through it every frame: a renderer that copies the rectangles it has drawn the same way
    // before must show the same pixels, to the bit, as one that draws every rectangle.
    struct Look {
        Vec2 at;
        float scale;
        std::uint8_t opacity;
        float turn;
    };
    const Look loop[] = {{{200, 500}, 8, 255, 0},  {{200, 510}, 9, 220, 15}, {{200, 520}, 10, 180, 30},
                         {{200, 530}, 11, 140, 45}, {{200, 520}, 10, 180, 30}, {{200, 510}, 9, 220, 15}};
    auto play = [&](SdlRenderer& r, const std::function<void(int)>& afterFrame) {
        scene = Scene::create();
        background(kBlack);
        sprite("quarters.png", {200, 520}, 14);
        Sprite* pulse = sprite("quarters.png", {200, 500}, 8);
        Sprite* shine = sprite("white.png", {200, 500}, 6);
        shine->setBlendMode(BlendMode::Additive);
        Sprite* passing = sprite("red.png", {20, 200}, 6);
        h.engine.replaceScene(scene);
        h.engine.setRenderer(&r);
        for (int frame = 0; frame < 48; ++frame) {
            const Look& look = loop[frame % 6];
            pulse->setPosition(look.at);
            pulse->setScale(look.scale);
            pulse->setOpacity(look.opacity);
            shine->setPosition(look.at);
            shine->setRotation(look.turn);
            shine->setOpacity(look.opacity);
            passing->setPosition({20.0f + 12.0f * static_cast<float>(frame), 200});
            h.frames(1);
            afterFrame(frame);
        }
        h.engine.setRenderer(nullptr);
    };
    auto drawing = SdlRenderer::createOffscreen(h.engine.getView(), 320, 568);
    ASSERT_NE(drawing, nullptr);
    drawing->setRepeatedPixels(false);
    std::vector<SurfacePtr> expected;
    play(*drawing, [&](int) { expected.push_back(drawing->copyFrame()); });
    EXPECT_EQ(drawing->repeatedPixels().copies(), 0u);

    auto copying = SdlRenderer::createOffscreen(h.engine.getView(), 320, 568);
    ASSERT_NE(copying, nullptr);
    play(*copying, [&](int frame) {
        SurfacePtr kept = copying->copyFrame();
        ASSERT_NE(kept, nullptr);
        const SDL_Surface* want = expected[static_cast<std::size_t>(frame)].get();
        for (int y = 0; y < 568; ++y)
            ASSERT_EQ(std::memcmp(static_cast<const std::uint8_t*>(kept->pixels) + y * kept->pitch,
                                  static_cast<const std::uint8_t*>(want->pixels) + y * want->pitch, 320 * 4),
                      0)
                << "frame " << frame << ", row " << y;
    });
    // From the third round of the loop on, the pulse's rectangles come from what was kept.
    EXPECT_GT(copying->repeatedPixels().copies(), 20u);
    EXPECT_GT(copying->repeatedPixels().keptPixels(), 0);
}

TEST_F(SdlRendererTest, ALargePictureNoLongerShownIsLetGoAndDrawnAgainWhenItComesBack) {
    // A large picture (a screen's background) hidden while 500 frames are drawn is let go; the
    // small one drawn meanwhile is kept; shown again, the large one draws as before.
    ASSERT_TRUE(writePng(dir.file("large.png"), 600, 600, [](int x, int y) {
        return Color4B{static_cast<std::uint8_t>(x / 3), static_cast<std::uint8_t>(y / 3), 120, 255};
    }));
    background(kBlack);
    Sprite* large = sprite("large.png", {320, 568}, 1);
    Sprite* small = sprite("red.png", {100, 100}, 4);
    auto r = SdlRenderer::createOffscreen(h.engine.getView(), 320, 568);
    ASSERT_NE(r, nullptr);
    h.engine.setRenderer(r.get());
    h.frames(1);
    const SurfacePtr before = r->copyFrame();
    EXPECT_EQ(r->picturesHeld(), 2u);
    large->setVisible(false);
    for (int frame = 0; frame < 500; ++frame) {
        small->setPosition({100.0f + static_cast<float>(frame % 50), 100});
        h.frames(1);
    }
    EXPECT_EQ(r->picturesHeld(), 1u);
    large->setVisible(true);
    small->setPosition({100, 100});
    h.frames(1);
    EXPECT_EQ(r->picturesHeld(), 2u);
    const SurfacePtr after = r->copyFrame();
    h.engine.setRenderer(nullptr);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    for (int y = 0; y < 568; ++y)
        ASSERT_EQ(std::memcmp(static_cast<const std::uint8_t*>(before->pixels) + y * before->pitch,
                              static_cast<const std::uint8_t*>(after->pixels) + y * after->pitch, 320 * 4),
                  0)
            << "row " << y;
}

TEST_F(SdlRendererTest, RenderingAtAnotherSizeLeavesTheViewAsItWas) {
    background(kBlack);
    sprite("red.png", {320, 568});
    Size before = h.engine.getView().getFrameSize();
    SurfacePtr big = renderSceneToSurface(h.engine, 640, 1136);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->w, 640);
    EXPECT_PRED3(near, pixelAt(big.get(), 320, 568), kRed, kTol);
    EXPECT_PRED3(near, pixelAt(big.get(), 320 + 25, 568), kBlack, kTol);  // 40 design units at scale 1
    EXPECT_EQ(h.engine.getView().getFrameSize(), before);
}

}  // namespace
}  // namespace gf::test
