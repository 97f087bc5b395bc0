// The monkey and its invariant checks.
#include "desktop/Monkey.h"

#include <cstdio>
#include <set>
#include <sstream>
#include <vector>

#include "desktop/GameProbe.h"
#include "engine/core/Engine.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Widget.h"
#include "game/board/GameBoardLayer.h"
#include "game/state/GameManage.h"

namespace gf::desktop {

namespace {
constexpr float kFrame = 1.0f / 60.0f;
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
    if (auto* w = dynamic_cast<ui::Widget*>(node); w && w->isTouchEnabled() && w->isEnabled()) out.push_back(w);
    for (Node* c : node->getChildren()) visibleButtons(c, out);
}

// Every state a mode sets (none sets the unused one).
bool knownState(int s) { return s >= gamestate::kPlaying && s <= gamestate::kDecided && s != gamestate::kUnused; }

// Every tile of the board knows its own cell, stands in one cell only and is of a known kind.
std::string boardFault(const GameBoardLayer& b) {
    std::set<const GameElement*> seen;
    for (int r = 0; r < b.rowCount; ++r)
        for (int c = 0; c < b.colCount; ++c) {
            const GameElement* t = b.elementAt(r, c);
            if (!t) continue;
            char cell[48];
            std::snprintf(cell, sizeof cell, "(%d, %d)", r, c);
            if (!seen.insert(t).second) return std::string("a tile stands in two cells, one of them ") + cell;
            if (t->getRow() != r || t->getCol() != c)
                return std::string("the tile in cell ") + cell + " believes it is in (" + std::to_string(t->getRow()) + ", " +
                       std::to_string(t->getCol()) + ")";
            if (t->getImgIndex() < 0 || t->getImgIndex() > 5)
                return std::string("the tile in cell ") + cell + " is of kind " + std::to_string(t->getImgIndex());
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
    MonkeyResult r;
    Dice dice{seed * 2654435761ULL + 1};
    const double start = engine.getTime();
    PlayerData best = GameManage::playerData;
    double outOfPlaySince = -1, emptySince = -1;
    const GameBoardLayer* lastBoard = nullptr;
    auto fail = [&](const std::string& what) {
        r.ok = false;
        r.violation = what + " at game second " + std::to_string(engine.getTime() - start);
    };
    const Size win = engine.getWinSize();
    while (r.ok && !engine.isEnded() && engine.getTime() - start < seconds) {
        // About three actions a second: mostly taps, some buttons, now and then a key. On a board
        // in play the taps go to the board and buttons are rare, so that games run to their end
        // (and to the result screen) as well as being left half-way.
        const GameBoardLayer* playing = runningBoard(engine);
        if (playing && (!gamestate::acceptsTouches(playing->gameState) || !openDialogs(engine).empty())) playing = nullptr;
        const double tapShare = playing ? 0.06 : 0.035, buttonShare = playing ? 0.0002 : 0.015,
                     keyShare = playing ? 0.0001 : 0.0005;
        double roll = dice.unit();
        if (roll < tapShare) {
            Vec2 p(static_cast<float>(dice.unit() * win.width), static_cast<float>(dice.unit() * win.height));
            if (playing) {
                const float* t = playing->touchRect;
                p = playing->convertToWorldSpace({t[0] + static_cast<float>(dice.unit()) * (t[2] - t[0]),
                                                  t[1] + static_cast<float>(dice.unit()) * (t[3] - t[1])});
            }
            engine.queueTouchBegan(0, p);
            engine.queueTouchEnded(0, p);
            ++r.taps;
        } else if (roll < tapShare + buttonShare) {
            std::vector<ui::Widget*> buttons;
            if (Scene* s = engine.getRunningScene()) visibleButtons(s, buttons);
            if (!buttons.empty()) {
                ui::Widget* w = buttons[dice.next() % buttons.size()];
                Size cs = w->getContentSize();
                Vec2 p = w->convertToWorldSpace({cs.width * 0.5f, cs.height * 0.5f});
                engine.queueTouchBegan(0, p);
                engine.queueTouchEnded(0, p);
                ++r.presses;
            }
        } else if (roll < tapShare + buttonShare + keyShare) {
            int key = dice.next() % 2 ? 7 : 6;
            engine.queueKeyPressed(key);
            engine.queueKeyReleased(key);
            ++r.keys;
        }
        engine.step(kFrame);
        ++r.frames;
        if (afterFrame) afterFrame();
        const std::string screen = sceneKind(engine);
        r.screens.insert(screen);
        // A scene with none of the game's screens in it is a black screen the player cannot leave.
        if (screen != "none") emptySince = -1;
        else if (emptySince < 0) emptySince = engine.getTime();
        else if (engine.getTime() - emptySince > kLongestEmpty) fail("the screen stayed empty for " + std::to_string(static_cast<int>(kLongestEmpty)) + " s");
        for (auto& d : openDialogs(engine)) r.dialogs.insert(d);

        const PlayerData& p = GameManage::playerData;
        if (p.jinBi < 0) fail("coins below 0: " + std::to_string(p.jinBi));
        if (p.casualMaxScore < best.casualMaxScore || p.classicMaxScore < best.classicMaxScore ||
            p.surviveMaxScore < best.surviveMaxScore)
            fail("a best score fell");
        best.casualMaxScore = std::max(best.casualMaxScore, p.casualMaxScore);
        best.classicMaxScore = std::max(best.classicMaxScore, p.classicMaxScore);
        best.surviveMaxScore = std::max(best.surviveMaxScore, p.surviveMaxScore);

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
        if (store && r.frames % 60 == 0) {
            auto data = store->getBytes("data");
            auto mt = store->getBytes("mtdata");
            if (data && data->size() != sizeof(PlayerData)) fail("stored profile of " + std::to_string(data->size()) + " bytes");
            if (mt && mt->size() != sizeof(MatrixData)) fail("stored boards of " + std::to_string(mt->size()) + " bytes");
        }
    }
    r.gameSeconds = engine.getTime() - start;
    return r;
}

}  // namespace gf::desktop
