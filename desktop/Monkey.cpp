// The monkey and its invariant checks.
#include "desktop/Monkey.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <vector>

#include "runner/Driver.h"
#include "runner/GameProbe.h"
#include "engine/core/Engine.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Widget.h"
#include "game/board/BoardLayer.h"
#include "game/state/Profile.h"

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
std::string boardFault(const BoardLayer& board) {
    std::set<const TileSprite*> seen;
    for (int row = 0; row < board.rowCount; ++row)
        for (int col = 0; col < board.colCount; ++col) {
            const TileSprite* tile = board.elementAt(row, col);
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

namespace {

// One monkey run: every frame it may act (a tap, a button, a key), steps the game, and checks
// the screen, the profile, the board and the stored records.
class Monkey {
public:
    Monkey(Engine& engine, std::uint32_t seed, SettingsStore* store, const std::function<void()>& afterFrame)
        : engine_(engine), driver_(engine), dice_{seed * 2654435761ULL + 1}, store_(store),
          start_(engine.getTime()), best_(Profile::playerData), win_(engine.getWinSize()) {
        driver_.setAfterFrame(afterFrame);
    }

    MonkeyResult run(double seconds) {
        while (result_.ok && !engine_.isEnded() && engine_.getTime() - start_ < seconds) {
            act();
            driver_.step();
            ++result_.frames;
            checkScreen();
            checkProfile();
            checkBoard();
            if (store_ && result_.frames % 60 == 0) checkStore();
        }
        result_.gameSeconds = engine_.getTime() - start_;
        return result_;
    }

private:
    void fail(const std::string& what) {
        result_.ok = false;
        result_.violation = what + " at game second " + std::to_string(engine_.getTime() - start_);
    }

    // About three actions a second: mostly taps, some buttons, now and then a key. On a board in
    // play the taps go to the board and buttons are rare, so that games run to their end (and to
    // the result screen) as well as being left half-way.
    void act() {
        const BoardLayer* playing = runningBoard(engine_);
        if (playing && (!gamestate::acceptsTouches(playing->gameState) || !openDialogs(engine_).empty()))
            playing = nullptr;
        const double tapShare = playing ? 0.06 : 0.035, buttonShare = playing ? 0.0002 : 0.015,
                     keyShare = playing ? 0.0001 : 0.0005;
        const double roll = dice_.unit();
        if (roll < tapShare) tap(playing);
        else if (roll < tapShare + buttonShare) pressAButton();
        else if (roll < tapShare + buttonShare + keyShare) pressAKey();
    }

    // Anywhere on the screen, or on a board in play anywhere on its tiles.
    void tap(const BoardLayer* playing) {
        Vec2 point(static_cast<float>(dice_.unit() * win_.width), static_cast<float>(dice_.unit() * win_.height));
        if (playing) {
            const float* area = playing->touchRect;  // min x, min y, max x, max y
            point = playing->convertToWorldSpace({area[0] + static_cast<float>(dice_.unit()) * (area[2] - area[0]),
                                                  area[1] + static_cast<float>(dice_.unit()) * (area[3] - area[1])});
        }
        driver_.queueTap(point);
        ++result_.taps;
    }

    void pressAButton() {
        std::vector<ui::Widget*> buttons;
        if (Scene* scene = engine_.getRunningScene()) visibleButtons(scene, buttons);
        if (buttons.empty()) return;
        ui::Widget* button = buttons[dice_.next() % buttons.size()];
        const Size size = button->getContentSize();
        driver_.queueTap(button->convertToWorldSpace({size.width * 0.5f, size.height * 0.5f}));
        ++result_.presses;
    }

    // Backspace or Escape (the phone's back button).
    void pressAKey() {
        driver_.queueKey(dice_.next() % 2 ? 7 : 6);
        ++result_.keys;
    }

    // A scene with none of the game's screens in it is a black screen the player cannot leave.
    void checkScreen() {
        const std::string screen = sceneKind(engine_);
        result_.screens.insert(screen);
        if (screen != "none") emptySince_ = -1;
        else if (emptySince_ < 0) emptySince_ = engine_.getTime();
        else if (engine_.getTime() - emptySince_ > kLongestEmpty)
            fail("the screen stayed empty for " + std::to_string(static_cast<int>(kLongestEmpty)) + " s");
        for (auto& dialog : openDialogs(engine_)) result_.dialogs.insert(dialog);
    }

    // Coins never go below 0 and best scores never fall.
    void checkProfile() {
        const PlayerData& profile = Profile::playerData;
        if (profile.coins < 0) fail("coins below 0: " + std::to_string(profile.coins));
        if (profile.casualMaxScore < best_.casualMaxScore || profile.classicMaxScore < best_.classicMaxScore ||
            profile.surviveMaxScore < best_.surviveMaxScore)
            fail("a best score fell");
        best_.casualMaxScore = std::max(best_.casualMaxScore, profile.casualMaxScore);
        best_.classicMaxScore = std::max(best_.classicMaxScore, profile.classicMaxScore);
        best_.surviveMaxScore = std::max(best_.surviveMaxScore, profile.surviveMaxScore);
    }

    // A known state, a consistent board, a score of 0 or more, and never out of play for long.
    void checkBoard() {
        const BoardLayer* board = runningBoard(engine_);
        if (board != lastBoard_) outOfPlaySince_ = -1;
        lastBoard_ = board;
        if (!board) return;
        if (!knownState(board->gameState)) fail("unknown gameState " + std::to_string(board->gameState));
        if (auto fault = boardFault(*board); !fault.empty()) fail(fault);
        if (board->displayScore < 0) fail("a negative score: " + std::to_string(board->displayScore));
        if (gamestate::acceptsTouches(board->gameState)) {
            outOfPlaySince_ = -1;
        } else if (outOfPlaySince_ < 0) {
            outOfPlaySince_ = engine_.getTime();
        } else if (engine_.getTime() - outOfPlaySince_ > kLongestOutOfPlay) {
            fail("the mode stayed out of play (gameState " + std::to_string(board->gameState) + ") for " +
                 std::to_string(static_cast<int>(kLongestOutOfPlay)) + " s");
        }
    }

    // The stored records keep their sizes.
    void checkStore() {
        auto profileBytes = store_->getBytes("data");
        auto boardBytes = store_->getBytes("mtdata");
        if (profileBytes && profileBytes->size() != sizeof(PlayerData))
            fail("stored profile of " + std::to_string(profileBytes->size()) + " bytes");
        if (boardBytes && boardBytes->size() != sizeof(SavedBoards))
            fail("stored boards of " + std::to_string(boardBytes->size()) + " bytes");
    }

    Engine& engine_;
    Driver driver_;
    Dice dice_;
    SettingsStore* store_;
    const double start_;
    PlayerData best_;  // the best scores seen so far
    const Size win_;
    MonkeyResult result_;
    double outOfPlaySince_ = -1, emptySince_ = -1;
    const BoardLayer* lastBoard_ = nullptr;
};

}  // namespace

MonkeyResult runMonkey(Engine& engine, double seconds, std::uint32_t seed, SettingsStore* store,
                       const std::function<void()>& afterFrame) {
    return Monkey(engine, seed, store, afterFrame).run(seconds);
}

}  // namespace gf::desktop
