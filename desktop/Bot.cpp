// The bot's planning and its play loop.
#include "desktop/Bot.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <numeric>
#include <sstream>

#include "runner/Driver.h"
#include "runner/GameProbe.h"
#include "engine/core/Engine.h"
#include "engine/input/Touch.h"
#include "game/base/AutomationInfo.h"
#include "game/board/BoardView.h"
#include "game/board/BoardLayer.h"
#include "game/state/Profile.h"

namespace gf::desktop {

namespace {
double cpuNow() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// What a group is worth to a strategy: its points' square, and with the look ahead the best
// square the next move could then make.
long groupValue(const rules::Board& board, const rules::Group& group, const std::string& strategy) {
    long value = static_cast<long>(group.size()) * group.size();
    if (strategy == "lookahead") {
        long next = 0;
        board.afterBurst(group).forEachGroup(rules::Stones::Inert, [&next](const rules::Group& following) {
            next = std::max(next, static_cast<long>(following.size()) * following.size());
        });
        value += next;
    }
    return value;
}
}  // namespace

BotMove chooseMove(const rules::Board& board, const std::string& strategy) {
    BotMove best;
    long bestValue = -1;
    // Stones never burst: the player's touch on one does nothing.
    board.forEachGroup(rules::Stones::Inert, [&](const rules::Group& group) {
        const long value = groupValue(board, group, strategy);
        if (value <= bestValue) return;
        bestValue = value;
        const int seed = group.cells[0];
        best = {board.rowOf(seed), board.colOf(seed), group.size()};
    });
    return best;
}

BotMove chooseMove(const std::vector<std::vector<int>>& rows, const std::string& strategy) {
    const int rowCount = static_cast<int>(rows.size());
    const int colCount = rowCount ? static_cast<int>(rows[0].size()) : 0;
    std::vector<std::int32_t> kinds;
    for (const auto& row : rows) kinds.insert(kinds.end(), row.begin(), row.end());
    return chooseMove(rules::Board::fromKinds(rowCount, colCount, kinds.data()), strategy);
}

double BotSummary::meanScore() const {
    return scores.empty() ? 0 : std::accumulate(scores.begin(), scores.end(), 0.0) / static_cast<double>(scores.size());
}

double BotSummary::medianScore() const {
    if (scores.empty()) return 0;
    auto sorted = scores;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t count = sorted.size();
    return count % 2 ? sorted[count / 2] : (sorted[count / 2 - 1] + sorted[count / 2]) / 2.0;
}

int BotSummary::bestScore() const { return scores.empty() ? 0 : *std::max_element(scores.begin(), scores.end()); }

std::string BotSummary::text(const BotOptions& options) const {
    std::ostringstream out;
    out << "mode " << options.mode << ", strategy " << options.strategy << "\n";
    out << "games " << games << (abandoned ? " (" + std::to_string(abandoned) + " abandoned)" : "") << "\n";
    out << "score mean " << static_cast<long>(meanScore() + 0.5) << ", median " << medianScore() << ", best "
        << bestScore() << "\n";
    if (options.mode == "casual" && !levels.empty()) {
        // How many games got to each level, and the furthest.
        std::map<int, int> reached;
        for (int level : levels) ++reached[level];
        out << "levels reached (level: games)";
        const char* separator = " ";
        for (auto [level, count] : reached) {
            out << separator << level << ": " << count;
            separator = ", ";
        }
        out << "; best " << reached.rbegin()->first << "\n";
    }
    const double framesPerSecond = cpuSeconds > 0 ? static_cast<double>(frames) / cpuSeconds : 0;
    out << "frames " << frames << ", cpu seconds " << cpuSeconds << ", frames per cpu second "
        << static_cast<long>(framesPerSecond) << "\n";
    return out.str();
}

namespace {
// The node of the dialog of that class drawn last (the one on top), or null.
const Node* topDialog(Engine& engine, const std::string& dialogClass) {
    const Node* top = nullptr;
    std::vector<Node*> stack{engine.getRunningScene()};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (!node) continue;
        if (className(node) == dialogClass) top = node;
        for (Node* child : node->getChildren()) stack.push_back(child);
    }
    return top;
}

// One run of the bot: games from the menu through the board to the result, again and again.
class BotRun {
public:
    BotRun(Engine& engine, const BotOptions& options, const std::function<void()>& afterFrame)
        : engine_(engine), driver_(engine), options_(options), lastProgress_(engine.getTime()) {
        driver_.setAfterFrame(afterFrame);
        modeButton_ = options.mode == "classic" ? "btnclassic" : options.mode == "casual" ? "btncasual" : "btnsurvival";
    }

    BotSummary run() {
        const double cpuStart = cpuNow();
        const std::uint64_t frameStart = engine_.getFrameCount();
        while (summary_.games < options_.games && !engine_.isEnded() && takeTurn()) {
        }
        summary_.frames = engine_.getFrameCount() - frameStart;
        summary_.cpuSeconds = cpuNow() - cpuStart;
        return summary_;
    }

private:
    // A screen that stays the same this long without the bot being able to act is stuck.
    static constexpr double kStuckSeconds = 120;

    // Looks at the screen and does one thing about it; false when the run cannot go on.
    bool takeTurn() {
        if (engine_.getTime() - lastProgress_ > kStuckSeconds) return fail(stuckReport());
        const std::string screen = sceneKind(engine_);
        if (engine_.isInTransition() || screen == "loading" || screen == "none") {
            driver_.step();
            return true;
        }
        if (const auto dialogs = openDialogs(engine_); !dialogs.empty()) {
            answerDialog(dialogs.back());
            return true;
        }
        if (screen == "menu") {
            onMenu();
            return true;
        }
        if (screen == "result") {
            onResult();
            return true;
        }
        if (screen != options_.mode) return fail("the " + screen + " screen opened instead of the " + options_.mode + " mode");
        const BoardLayer* layer = runningBoard(engine_);
        if (!layer) {
            driver_.step();
            return true;
        }
        return play(*layer);
    }

    bool fail(const std::string& error) {
        summary_.error = error;
        return false;
    }

    std::string stuckReport() {
        std::string dialogs;
        for (const auto& dialog : openDialogs(engine_)) dialogs += " " + dialog;
        const BoardLayer* layer = runningBoard(engine_);
        return "stuck for " + std::to_string(static_cast<int>(kStuckSeconds)) + " s on the " + sceneKind(engine_) +
               " screen" + (dialogs.empty() ? "" : " under" + dialogs) +
               (layer ? " (gameState " + std::to_string(BoardView(*layer).state()) + ")" : "");
    }

    // What the bot says to a dialog on top of the screen: the way that keeps it playing whole
    // games. The daily bonus takes a cell and closes itself; the progress prompt starts the level
    // mode from level 1; the rating prompt is declined; pause and the colour picker are left.
    static const char* answerTo(const std::string& dialog) {
        if (dialog == "GameDailyBonusLayer") return "btnitem";
        if (dialog == "GameProgressTipsLayer" || dialog == "CommonSure") return "btnno";
        if (dialog == "GamePauseLayer") return "btncontinue";
        if (dialog == "GameChangeColorLayer" || dialog == "GameHelpLayer" || dialog == "GameScoresLayer" ||
            dialog == "GameDealLayer")
            return "btnclose";
        return nullptr;
    }

    // Answers the dialog on top once, then lets it close (some close only by themselves).
    void answerDialog(const std::string& dialogClass) {
        const Node* dialog = topDialog(engine_, dialogClass);
        const char* answer = answerTo(dialogClass);
        const std::uint64_t serial = dialog ? dialog->serial() : 0;
        if (answer && serial != answeredDialog_ && driver_.press(answer)) {
            answeredDialog_ = serial;
            lastProgress_ = engine_.getTime();
        } else {
            driver_.step();
        }
    }

    void onMenu() {
        if (inGame_) {  // the game left for the menu without a result: count what it scored
            endGame(score_);
            return;
        }
        if (!driver_.press(modeButton_)) driver_.step();
        driver_.step(2);
    }

    void onResult() {
        if (inGame_) {
            const auto finalScore = resultFinalScore(engine_);
            endGame(finalScore ? *finalScore : score_);
            return;
        }
        if (!driver_.press("btnrestart")) driver_.step();
        driver_.step(2);
    }

    void startGame() {
        inGame_ = true;
        gameStarted_ = engine_.getTime();
        score_ = 0;
        level_ = 0;
    }

    void endGame(int finalScore) {
        summary_.scores.push_back(finalScore);
        summary_.levels.push_back(level_);
        ++summary_.games;
        inGame_ = false;
        lastProgress_ = engine_.getTime();
    }

    static int levelOf(const BoardLayer& layer) {
        int level = 0;
        if (auto* info = dynamic_cast<const AutomationInfo*>(&layer))
            info->describe([&level](const char* key, int value) {
                if (std::string(key) == "level") level = value;
            });
        return level;
    }

    // One look at the board in play: a move when it waits for one, else a frame.
    bool play(const BoardLayer& layer) {
        if (!inGame_) startGame();
        const BoardView view(layer);
        score_ = view.displayScore();
        level_ = std::max(level_, levelOf(layer));
        if (engine_.getTime() - gameStarted_ > options_.maxSecondsPerGame) return abandonGame();
        if (!view.awaitsMove()) {
            if (view.state() != gamestate::kPlaying) lastProgress_ = engine_.getTime();  // ending or entering
            driver_.step();
            return true;
        }
        const BotMove move = chooseMove(view.position(), options_.strategy);
        if (move.row < 0) {  // no group left: the settle step ends the game
            driver_.step();
            return true;
        }
        const Vec2 point = view.cellPoint(move.row, move.col);
        driver_.tap(point);
        if (Profile::getClickPattern() == 0) driver_.tap(point);  // the two-tap mode confirms the selection
        lastProgress_ = engine_.getTime();
        return true;
    }

    // Gives the game up and leaves for the menu with the back key (Backspace), so that the next
    // one starts afresh.
    bool abandonGame() {
        ++summary_.abandoned;
        endGame(score_);
        driver_.key(KeyCode::Backspace);
        if (driver_.until([this] { return sceneKind(engine_) == "menu"; }, 5)) return true;
        return fail("a game ran past " + std::to_string(static_cast<long>(options_.maxSecondsPerGame)) +
                    " s and the back key did not lead to the menu");
    }

    Engine& engine_;
    Driver driver_;
    const BotOptions& options_;
    BotSummary summary_;
    std::string modeButton_;
    bool inGame_ = false;        // a game of this run is being played
    double gameStarted_ = 0;     // game time at its start
    double lastProgress_ = 0;    // game time of the last step forward
    int score_ = 0;              // the game's score so far
    int level_ = 0;              // the furthest level of the game so far
    // The serial of the dialog answered last (not its address, which a later dialog may reuse).
    std::uint64_t answeredDialog_ = 0;
};
}  // namespace

BotSummary runBot(Engine& engine, const BotOptions& options, const std::function<void()>& afterFrame) {
    return BotRun(engine, options, afterFrame).run();
}

}  // namespace gf::desktop
