// A headless game with the environment filled for the board engine: recording audio, an
// in-memory store, a pool, test armatures for the tiles and the combo praise, tiny stand-in
// pictures and sprite frames, and helpers to lay out a board from a picture and tap its cells.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/board/BoardLayer.h"
#include "game/board/TileSpritePool.h"
#include "game/platform/PlatformBridge.h"
#include "tests/support/Harness.h"
#include "tests/support/RecordingBridge.h"

class ClassicModeLayer;

namespace gf::test {

// A sound heard at a moment of game time.
struct TimedSound {
    double time;
    std::string file;
};

class BoardFixture {
public:
    // Lengths of the test movements, in frames at 60 fps.
    static constexpr int kTileMovementFrames = 30;
    static constexpr int kComboMovementFrames = 60;

    explicit BoardFixture(Size frame = {640, 1136});
    ~BoardFixture();
    BoardFixture(const BoardFixture&) = delete;
    BoardFixture& operator=(const BoardFixture&) = delete;

    // Registers the six tile armatures (idle, click, tips) and "youxijiemdianan" (dianzan1-4).
    static void registerTestArmatures();

    // Runs a new classic scene and steps until its board has slid in (gameState leaves 1).
    ClassicModeLayer* startClassic();

    // Lays the board out from a picture, top line first, so the last line is row 0; a digit is
    // a tile kind, any other character an empty cell, missing cells are empty. Takes the undo
    // snapshot of the new position, as a dealt board does.
    static void setBoard(BoardLayer* layer, std::initializer_list<std::string> picture);
    // The board as a picture in the same form, trimmed to the rows and columns holding tiles.
    static std::vector<std::string> picture(const BoardLayer* layer);
    static int tileCount(const BoardLayer* layer);

    // The design point at the centre of a cell, and a tap there delivered in the next frame.
    static Vec2 cellPoint(const BoardLayer* layer, int row, int col);
    void tapCell(const BoardLayer* layer, int row, int col);

    // Steps frame by frame for `s` seconds and returns the effects heard, with their times.
    std::vector<TimedSound> record(double s);
    double now() const { return h.engine.getTime(); }

private:
    std::unique_ptr<TileSpritePool> poolOwner_;  // outlives the harness: the scene hands tiles back

public:
    Harness h;
    RecordingBridge bridge;
    TileSpritePool* pool = nullptr;
};

}  // namespace gf::test
