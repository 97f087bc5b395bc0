// The monkey and its invariant checks.
#include "desktop/Monkey.h"

#include <cstdio>
#include <set>
#include <sstream>
#include <vector>

#include "desktop/Driver.h"
#include "desktop/GameProbe.h"
#include "engine/core/Engine.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Widget.h"
#include "game/board/GameBoardLayer.h"
#include "game/state/GameManage.h"

namespace gf::desktop {

namespace {
// Longer than the longest sequence a mode runs out of play (a level end paying many coins).
constexpr double kLongestOutOfPlay = 90.0;
// Longer than any fade between two screens.
constexpr double kLongestEmpty = 10.0;

// The monkey's own generator, so that it does not disturb the game's random sequence.
struct Dice {
    std::uint64_t s;
    std::uint32_t next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(s >> 33);
    }
    double unit() { return next() / 2147483648.0; }
};

void visibleButtons(Node* node, std::vector<ui::Widget*>& out) {
    if (!node->isVisible()) return;
    if (auto* widget = dynamic_cast<ui::Widget*>(node); widget && widget->isTouchEnabled() && widget->isEnabled())
        out.push_back(widget);
    for (Node* child : node->getChildren()) visibleButtons(child, out);
}

// Every state a mode sets (none sets the unused one).
bool knownState(int state) { return state >= gamestate::kPlaying && state <= gamestate::kDecided && state != gamestate::kUnused; }

// Every tile of the board knows its own cell, stands in one cell only and is of a known kind.
std::string boardFault(const GameBoardLayer& board) {
    std::set<const GameElement*> seen;
    for (int row = 0; row < board.rowCount; ++row)
        for (int col = 0; col < board.colCount; ++col) {
            const GameElement* tile = board.elementAt(row, col);
            if (!tile) continue;
            char cell[48];
            std::snprintf(cell, sizeof cell, "(%d, %d)", row, col);
            if (!seen.insert(tile).second) return std::string("a tile stands in two cells, one of them ") + cell;
            if (tile->getRow() != row || tile->getCol() != col)
                return std::string("the tile in cell ") + cell + " believes it is in (" + std::to_string(tile->getRow()) +
                       ", " + std::to_string(tile->getCol()) + ")";
            if (tile->getImgIndex() < 0 || tile->getImgIndex() > 5)
                return std::string("the tile in cell ") + cell + " is of kind " + std::to_string(tile->getImgIndex());
        }
    return "";
}
}  // namespace

std::string MonkeyResult::text(std::uint32_t seed) const {
    std::ostringstream ss;
    ss << (ok ? "monkey: ok" : "monkey: VIOLATION: " + violation) << "\n";
    ss << "seed " << seed << ", game seconds " << gameSeconds << ", frames " << frames << ", taps " << taps
       << ", buttons " << presses << ", keys " << keys << "\n";
    ss << "screens";
    for (const auto& n : screens) ss << " " << n;
    ss << "\ndialogs";
    for (const auto& n : dialogs) ss << " " << n;
    ss << "\n";
    return ss.str();
}

MonkeyResult runMonkey(Engine& engine, double seconds, std::uint32_t seed, SettingsStore* store,
                       const std::function<void()>& afterFrame) {
    MonkeyResult result;
    Driver driver(engine);
    driver.setAfterFrame(afterFrame);
    Dice dice{seed * 2654435761ULL + 1};
    const double start = engine.getTime();
    PlayerData best = GameManage::playerData;
    double outOfPlaySince = -1, emptySince = -1;
    const GameBoardLayer* lastBoard = nullptr;
    auto fail = [&](const std::string& what) {
        result.ok = false;
        result.violation = what + " at game second " + std::to_string(engine.getTime() - start);
    };
    const Size win = engine.getWinSize();
    while (result.ok && !engine.isEnded() && engine.getTime() - start < seconds) {
        // About three actions a second: mostly taps, some buttons, now and then a key. On a board
        // in play the taps go to the board and buttons are rare, so that games run to their end
        // (and to the result screen) as well as being left half-way.
        const GameBoardLayer* playing = runningBoard(engine);
        if (playing && (!gamestate::acceptsTouches(playing->gameState) || !openDialogs(engine).empty())) playing = nullptr;
        const double tapShare = playing ? 0.06 : 0.035, buttonShare = playing ? 0.0002 : 0.015,
                     keyShare = playing ? 0.0001 : 0.0005;
        double roll = dice.unit();
        if (roll < tapShare) {
            Vec2 point(static_cast<float>(dice.unit() * win.width), static_cast<float>(dice.unit() * win.height));
            if (playing) {
                const float* area = playing->touchRect;  // min x, min y, max x, max y
                point = playing->convertToWorldSpace({area[0] + static_cast<float>(dice.unit()) * (area[2] - area[0]),
                                                      area[1] + static_cast<float>(dice.unit()) * (area[3] - area[1])});
            }
            driver.queueTap(point);
            ++result.taps;
        } else if (roll < tapShare + buttonShare) {
            std::vector<ui::Widget*> buttons;
            if (Scene* scene = engine.getRunningScene()) visibleButtons(scene, buttons);
            if (!buttons.empty()) {
                ui::Widget* button = buttons[dice.next() % buttons.size()];
                const Size size = button->getContentSize();
                driver.queueTap(button->convertToWorldSpace({size.width * 0.5f, size.height * 0.5f}));
                ++result.presses;
            }
        } else if (roll < tapShare + buttonShare + keyShare) {
            driver.queueKey(dice.next() % 2 ? 7 : 6);
            ++result.keys;
        }
        driver.step();
        ++result.frames;
        const std::string screen = sceneKind(engine);
        result.screens.insert(screen);
        // A scene with none of the game's screens in it is a black screen the player cannot leave.
        if (screen != "none") emptySince = -1;
        else if (emptySince < 0) emptySince = engine.getTime();
        else if (engine.getTime() - emptySince > kLongestEmpty) fail("the screen stayed empty for " + std::to_string(static_cast<int>(kLongestEmpty)) + " s");
        for (auto& dialog : openDialogs(engine)) result.dialogs.insert(dialog);

        const PlayerData& profile = GameManage::playerData;
        if (profile.jinBi < 0) fail("coins below 0: " + std::to_string(profile.jinBi));
        if (profile.casualMaxScore < best.casualMaxScore || profile.classicMaxScore < best.classicMaxScore ||
            profile.surviveMaxScore < best.surviveMaxScore)
            fail("a best score fell");
        best.casualMaxScore = std::max(best.casualMaxScore, profile.casualMaxScore);
        best.classicMaxScore = std::max(best.classicMaxScore, profile.classicMaxScore);
        best.surviveMaxScore = std::max(best.surviveMaxScore, profile.surviveMaxScore);

        const GameBoardLayer* board = runningBoard(engine);
        if (board != lastBoard) outOfPlaySince = -1;
        lastBoard = board;
        if (board) {
            if (!knownState(board->gameState)) fail("unknown gameState " + std::to_string(board->gameState));
            if (auto fault = boardFault(*board); !fault.empty()) fail(fault);
            if (board->displayScore < 0) fail("a negative score: " + std::to_string(board->displayScore));
            if (gamestate::acceptsTouches(board->gameState)) {
                outOfPlaySince = -1;
            } else if (outOfPlaySince < 0) {
                outOfPlaySince = engine.getTime();
            } else if (engine.getTime() - outOfPlaySince > kLongestOutOfPlay) {
                fail("the mode stayed out of play (gameState " + std::to_string(board->gameState) + ") for " +
                     std::to_string(static_cast<int>(kLongestOutOfPlay)) + " s");
            }
        }
        if (store && result.frames % 60 == 0) {
            auto profileBytes = store->getBytes("data");
            auto boardBytes = store->getBytes("mtdata");
            if (profileBytes && profileBytes->size() != sizeof(PlayerData))
                fail("stored profile of " + std::to_string(profileBytes->size()) + " bytes");
            if (boardBytes && boardBytes->size() != sizeof(MatrixData))
                fail("stored boards of " + std::to_string(boardBytes->size()) + " bytes");
        }
    }
    result.gameSeconds = engine.getTime() - start;
    return result;
}

}  // namespace gf::desktop
