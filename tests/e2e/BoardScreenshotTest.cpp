// A real classic board drawn offscreen by the program: the five tile colours stand at the cell
// positions the state line gives, and the frame is drawn around the board.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/Process.h"

namespace {

struct Rgb {
    int r, g, b;
};

// The colour family of a pixel: 0 yellow, 1 purple, 2 blue, 3 green, 4 red, -1 none of them.
int family(Rgb c) {
    if (c.r > 170 && c.g > 140 && c.b < 110) return 0;
    if (c.r > 110 && c.b > 150 && c.g < c.r - 30 && c.g < c.b - 30) return 1;
    if (c.b > 160 && c.r < 120 && c.g > 90) return 2;
    if (c.g > 140 && c.r < 150 && c.b < 130) return 3;
    if (c.r > 170 && c.g < 110 && c.b < 130) return 4;
    return -1;
}

Rgb averageAround(SDL_Surface* s, int x, int y) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            Uint8 cr, cg, cb;
            Uint32 pixel = *reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + (y + dy) * s->pitch + (x + dx) * 4);
            SDL_GetRGB(pixel, s->format, &cr, &cg, &cb);
            r += cr, g += cg, b += cb, ++n;
        }
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

TEST(BoardScreenshot, TilesOfTheFiveColoursStandOnTheirCellsInsideTheFrame) {
    std::string dir = std::filesystem::temp_directory_path() / ("gf-shot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string png = dir + "/board.png";
    // Past the daily bonus (a stone opened, the dialog gone), into the classic mode, board in place.
    std::string script = "frames 240\npress btnitem\nwait 5\npress btnclassic\nwait 3\nstate\nwhere cell 0 0\nwhere cell 13 11\nscreenshot " + png + "\n";
    auto r = gf::test::runProcess(gf::test::programPath(),
                                  {"--headless", "--size", "640x1136", "--seed", "5", "--date", "2026-01-01", "--store",
                                   dir + "/store.db", "--script", "-"},
                                  script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::string stateLine, firstCell, lastCell;
    std::getline(lines, stateLine);
    std::getline(lines, firstCell);
    std::getline(lines, lastCell);
    auto state = nlohmann::json::parse(stateLine);
    ASSERT_EQ(state["scene"], "classic");
    ASSERT_EQ(state["mode"]["gameState"], 0);
    auto board = state["mode"]["board"];

    SDL_Surface* raw = IMG_Load(png.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_EQ(shot->w, 640);
    ASSERT_EQ(shot->h, 1136);

    // Cell (0, 0) where the script says it is (the design canvas is the frame here), pitch 50.84,
    // y up; the far cell agrees with the pitch.
    const auto first = nlohmann::json::parse(firstCell), last = nlohmann::json::parse(lastCell);
    const double originX = first["x"], originY = first["y"], pitch = 50.84;
    EXPECT_NEAR(static_cast<double>(first["width"]), pitch, 1e-3);
    EXPECT_NEAR(static_cast<double>(last["x"]) - originX, 11 * pitch, 1e-2);
    EXPECT_NEAR(static_cast<double>(last["y"]) - originY, 13 * pitch, 1e-2);
    int seen[5] = {0, 0, 0, 0, 0}, wrong = 0;
    for (int row = 0; row < 14; ++row)
        for (int col = 0; col < 12; ++col) {
            int kind = board[row][col];
            if (kind < 0 || kind > 4) continue;
            int x = static_cast<int>(originX + col * pitch + 0.5);
            int y = static_cast<int>(1136 - (originY + row * pitch) + 3.5);  // a little below the gloss
            int got = family(averageAround(shot, x, y));
            if (got == kind) ++seen[kind];
            else ++wrong;
        }
    for (int k = 0; k < 5; ++k) EXPECT_GT(seen[k], 0) << "no tile of colour " << k << " where the board has one";
    EXPECT_LE(wrong, 3) << "tiles whose colour does not match their cell";
    EXPECT_GT(seen[0] + seen[1] + seen[2] + seen[3] + seen[4], 150);

    // The frame: a light bar just above the top row and just below the bottom row, mid-board.
    auto bright = [&](int y) {
        Rgb c = averageAround(shot, 320, y);
        return c.b > 180 && c.r > 100 && c.g > 140;
    };
    const double top = 1136 - (originY + 13 * pitch + pitch / 2);
    const double bottom = 1136 - (originY - pitch / 2);
    bool topFound = false, bottomFound = false;
    for (int dy = 1; dy <= 8; ++dy) {
        topFound = topFound || bright(static_cast<int>(top) - dy);
        bottomFound = bottomFound || bright(static_cast<int>(bottom) + dy);
    }
    EXPECT_TRUE(topFound);
    EXPECT_TRUE(bottomFound);
    SDL_FreeSurface(shot);
    std::filesystem::remove_all(dir);
}

}  // namespace
