// The bot's planning and its play loop.
#include "desktop/Bot.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <numeric>
#include <sstream>

#include "desktop/GameProbe.h"
#include "desktop/Script.h"
#include "engine/core/Engine.h"
#include "engine/input/Touch.h"
#include "game/base/AutomationInfo.h"
#include "game/board/GameBoardLayer.h"
#include "game/state/GameManage.h"

namespace gf::desktop {

namespace {
constexpr float kFrame = 1.0f / 60.0f;
using Grid = std::vector<std::vector<int>>;

// Cells of the group at (r, c) (stones and empty cells form none).
std::vector<std::pair<int, int>> groupAt(const Grid& g, int r, int c, std::vector<std::vector<char>>& seen) {
    std::vector<std::pair<int, int>> out;
    const int rows = static_cast<int>(g.size()), cols = rows ? static_cast<int>(g[0].size()) : 0;
    int kind = g[r][c];
    if (kind < 0 || kind > 4 || seen[r][c]) return out;
    out.push_back({r, c});
    seen[r][c] = 1;
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto [y, x] = out[i];
        const int d[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (auto& s : d) {
            int ny = y + s[0], nx = x + s[1];
            if (ny < 0 || ny >= rows || nx < 0 || nx >= cols || seen[ny][nx] || g[ny][nx] != kind) continue;
            seen[ny][nx] = 1;
            out.push_back({ny, nx});
        }
    }
    return out;
}

// The board after a group bursts: tiles fall, empty columns close to the left.
Grid afterBurst(Grid g, const std::vector<std::pair<int, int>>& group) {
    for (auto [r, c] : group) g[r][c] = -1;
    const int rows = static_cast<int>(g.size()), cols = rows ? static_cast<int>(g[0].size()) : 0;
    std::vector<std::vector<int>> columns;
    for (int c = 0; c < cols; ++c) {
        std::vector<int> col;
        for (int r = 0; r < rows; ++r)
            if (g[r][c] >= 0) col.push_back(g[r][c]);
        if (!col.empty()) columns.push_back(col);
    }
    Grid out(rows, std::vector<int>(cols, -1));
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (std::size_t r = 0; r < columns[c].size(); ++r) out[r][c] = columns[c][r];
    return out;
}

struct Group {
    int row, col, size;
    std::vector<std::pair<int, int>> cells;
};

std::vector<Group> groups(const Grid& g) {
    std::vector<Group> out;
    const int rows = static_cast<int>(g.size()), cols = rows ? static_cast<int>(g[0].size()) : 0;
    std::vector<std::vector<char>> seen(rows, std::vector<char>(cols, 0));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            auto cells = groupAt(g, r, c, seen);
            if (cells.size() >= 2) out.push_back({r, c, static_cast<int>(cells.size()), std::move(cells)});
        }
    return out;
}

Grid boardOf(const GameBoardLayer& b) {
    Grid g(b.rowCount, std::vector<int>(b.colCount, -1));
    for (int r = 0; r < b.rowCount; ++r)
        for (int c = 0; c < b.colCount; ++c)
            if (const GameElement* t = b.elementAt(r, c)) g[r][c] = t->exploding ? -1 : t->getImgIndex();
    return g;
}

double cpuNow() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
}  // namespace

BotMove chooseMove(const Grid& board, const std::string& strategy) {
    auto gs = groups(board);
    if (gs.empty()) return {};
    const Group* best = &gs[0];
    long bestValue = -1;
    for (const auto& g : gs) {
        long value = static_cast<long>(g.size) * g.size;
        if (strategy == "lookahead") {
            long next = 0;
            for (const auto& h : groups(afterBurst(board, g.cells))) next = std::max(next, static_cast<long>(h.size) * h.size);
            value += next;
        }
        if (value > bestValue) {
            bestValue = value;
            best = &g;
        }
    }
    return {best->row, best->col, best->size};
}

double BotSummary::meanScore() const {
    return scores.empty() ? 0 : std::accumulate(scores.begin(), scores.end(), 0.0) / static_cast<double>(scores.size());
}

double BotSummary::medianScore() const {
    if (scores.empty()) return 0;
    auto s = scores;
    std::sort(s.begin(), s.end());
    std::size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2.0;
}

int BotSummary::bestScore() const { return scores.empty() ? 0 : *std::max_element(scores.begin(), scores.end()); }

std::string BotSummary::text(const BotOptions& o) const {
    std::ostringstream ss;
    ss << "mode " << o.mode << ", strategy " << o.strategy << "\n";
    ss << "games " << games << (abandoned ? " (" + std::to_string(abandoned) + " abandoned)" : "") << "\n";
    ss << "score mean " << static_cast<long>(meanScore() + 0.5) << ", median " << medianScore() << ", best "
       << bestScore() << "\n";
    if (o.mode == "casual" && !levels.empty()) {
        // How many games got to each level, and the furthest.
        std::map<int, int> reached;
        for (int l : levels) ++reached[l];
        ss << "levels reached (level: games)";
        const char* sep = " ";
        for (auto [level, count] : reached) {
            ss << sep << level << ": " << count;
            sep = ", ";
        }
        ss << "; best " << reached.rbegin()->first << "\n";
    }
    double fps = cpuSeconds > 0 ? static_cast<double>(frames) / cpuSeconds : 0;
    ss << "frames " << frames << ", cpu seconds " << cpuSeconds << ", frames per cpu second "
       << static_cast<long>(fps) << "\n";
    return ss.str();
}

namespace {
// What the bot says to a dialog on top of the screen: the way that keeps it playing whole games.
// The daily bonus takes a cell and closes itself; the progress prompt starts the level mode
// from level 1; the rating prompt is declined; pause and the colour picker are left.
const char* answerTo(const std::string& dialog) {
    if (dialog == "GameDailyBonusLayer") return "btnitem";
    if (dialog == "GameProgressTipsLayer" || dialog == "CommonSure") return "btnno";
    if (dialog == "GamePauseLayer") return "btncontinue";
    if (dialog == "GameChangeColorLayer") return "btnclose";
    return nullptr;
}

int levelOf(const GameBoardLayer* board) {
    int level = 0;
    if (auto* info = dynamic_cast<const AutomationInfo*>(board))
        info->describe([&level](const char* key, int value) {
            if (std::string(key) == "level") level = value;
        });
    return level;
}
}  // namespace

BotSummary runBot(Engine& engine, const BotOptions& o, const std::function<void()>& afterFrame) {
    BotSummary s;
    double cpuStart = cpuNow();
    std::uint64_t frameStart = engine.getFrameCount();
    auto step = [&](int n = 1) {
        for (int i = 0; i < n && !engine.isEnded(); ++i) {
            engine.step(kFrame);
            if (afterFrame) afterFrame();
        }
    };
    auto tap = [&](Vec2 p) {
        engine.queueTouchBegan(0, p);
        engine.queueTouchEnded(0, p);
        step();
    };
    auto press = [&](const std::string& name) {
        Vec2 p;
        if (!findPressPoint(engine, name, p)) return false;
        tap(p);
        return true;
    };
    const std::string button = o.mode == "classic" ? "btnclassic" : o.mode == "casual" ? "btncasual" : "btnsurvival";
    // A screen that stays the same this long without the bot being able to act is stuck.
    const double kStuckSeconds = 120;

    bool inGame = false;         // a game of this run is being played
    double gameStarted = 0;      // game time at its start
    double lastProgress = engine.getTime();
    int score = 0, level = 0;
    const void* answered = nullptr;  // the dialog already answered (some close only by themselves)
    auto endGame = [&](int finalScore) {
        s.scores.push_back(finalScore);
        s.levels.push_back(level);
        ++s.games;
        inGame = false;
        lastProgress = engine.getTime();
    };
    while (s.games < o.games && !engine.isEnded()) {
        if (engine.getTime() - lastProgress > kStuckSeconds) {
            GameBoardLayer* b = runningBoard(engine);
            std::string dialogs;
            for (const auto& d : openDialogs(engine)) dialogs += " " + d;
            s.error = "stuck for " + std::to_string(static_cast<int>(kStuckSeconds)) + " s on the " + sceneKind(engine) +
                      " screen" + (dialogs.empty() ? "" : " under" + dialogs) +
                      (b ? " (gameState " + std::to_string(b->gameState) + ")" : "");
            break;
        }
        const std::string scene = sceneKind(engine);
        if (engine.isInTransition() || scene == "loading" || scene == "none") {
            step();
            continue;
        }
        auto dialogs = openDialogs(engine);
        if (!dialogs.empty()) {
            const Node* top = nullptr;
            Scene* sc = engine.getRunningScene();
            // The dialog drawn last is on top; answer it once, then let it close.
            std::vector<Node*> stack{sc};
            while (!stack.empty()) {
                Node* n = stack.back();
                stack.pop_back();
                if (className(n) == dialogs.back()) top = n;
                for (Node* c : n->getChildren()) stack.push_back(c);
            }
            const char* answer = answerTo(dialogs.back());
            if (answer && top != answered && press(answer)) {
                answered = top;
                lastProgress = engine.getTime();
            } else {
                step();
            }
            continue;
        }
        if (scene == "menu") {
            if (inGame) {  // the game left for the menu without a result: count what it scored
                endGame(score);
                continue;
            }
            if (!press(button)) step();
            step(2);
            continue;
        }
        if (scene == "result") {
            if (inGame) {
                auto final = resultFinalScore(engine);
                endGame(final ? *final : score);
                continue;
            }
            if (!press("btnrestart")) step();
            step(2);
            continue;
        }
        if (scene != o.mode) {
            s.error = "the " + scene + " screen opened instead of the " + o.mode + " mode";
            break;
        }
        GameBoardLayer* b = runningBoard(engine);
        if (!b) {
            step();
            continue;
        }
        if (!inGame) {
            inGame = true;
            gameStarted = engine.getTime();
            score = 0;
            level = 0;
        }
        score = b->displayScore;
        level = std::max(level, levelOf(b));
        if (engine.getTime() - gameStarted > o.maxSecondsPerGame) {
            ++s.abandoned;
            endGame(score);
            // Leave the game for the menu with the back key (Backspace): the next one starts afresh.
            engine.queueKeyPressed(KeyCode::Backspace);
            engine.queueKeyReleased(KeyCode::Backspace);
            step();
            bool left = false;
            for (long i = 0; i < 5 * 60 && !left; ++i, step()) left = sceneKind(engine) == "menu";
            if (!left) {
                s.error = "a game ran past " + std::to_string(static_cast<long>(o.maxSecondsPerGame)) +
                          " s and the back key did not lead to the menu";
                break;
            }
            continue;
        }
        if (b->gameState != 0 || b->boardBusy || !b->flyScores.empty()) {
            if (b->gameState != 0) lastProgress = engine.getTime();  // the board is ending or entering
            step();
            continue;
        }
        BotMove m = chooseMove(boardOf(*b), o.strategy);
        if (m.row < 0) {  // no group left: the settle step ends the game
            step();
            continue;
        }
        Vec2 p = b->convertToWorldSpace(b->positionOfElement(m.row, m.col));
        tap(p);
        if (GameManage::getClickPattern() == 0) tap(p);  // the two-tap mode confirms the selection
        lastProgress = engine.getTime();
    }
    s.frames = engine.getFrameCount() - frameStart;
    s.cpuSeconds = cpuNow() - cpuStart;
    return s;
}

}  // namespace gf::desktop
