// The real game as seen by scripts.
#include "runner/GameScriptHost.h"

#include "engine/core/Engine.h"
#include "game/app/NativeHooks.h"
#include "game/board/BoardLayer.h"

namespace gf::desktop {

// On failure the output point is left as it was and the error says why. The cell is checked before
// its position is worked out.
bool GameScriptHost::cellCenter(int row, int col, Vec2& out, std::string& error) {
    BoardLayer* board = runningBoard(engine_);
    if (!board) {
        error = "no board in the running scene";
        return false;
    }
    if (!board->insideBoard(row, col)) {
        error = "no cell (" + std::to_string(row) + ", " + std::to_string(col) + ") on a board of " +
                std::to_string(board->rowCount) + " rows and " + std::to_string(board->colCount) + " columns";
        return false;
    }
    // The position is in the board's own coordinates, so it is converted to follow a board that is
    // moved or scaled.
    out = board->convertToWorldSpace(board->positionOfElement(row, col));
    return true;
}

bool GameScriptHost::cellRect(int row, int col, Rect& out, std::string& error) {
    Vec2 centre;
    // This call does the checking: once it succeeds there is a running board, so the pointer below
    // needs no test.
    if (!cellCenter(row, col, centre, error)) return false;
    const BoardLayer* board = runningBoard(engine_);
    const float half = board->params.pitch * 0.5f;
    // Both corners are converted, so the size follows the board's scale. Unscaled at the origin, a
    // pitch of 64 around (100, 200) gives corners (68, 168) and (132, 232).
    const Vec2 low = board->convertToWorldSpace(board->positionOfElement(row, col) - Vec2(half, half));
    const Vec2 high = board->convertToWorldSpace(board->positionOfElement(row, col) + Vec2(half, half));
    out = Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    return true;
}

bool GameScriptHost::screenshot(const std::string& file, std::string& error) {
    if (!screenshot_) {
        error = "screenshots need a renderer";
        return false;
    }
    return screenshot_(file, error);
}

void GameScriptHost::quit() { Java_com_Tamberlox_tools_TamberloxJavaBridge_callFunctionQuit(nullptr, nullptr); }

}  // namespace gf::desktop
