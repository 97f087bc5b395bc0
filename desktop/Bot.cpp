// The bot's planning and its play loop.
#include "desktop/Bot.h"

#include <algorithm>
#include <ctime>
#include <numeric>
#include <sstream>

#include "desktop/GameProbe.h"
#include "desktop/Script.h"
#include "engine/core/Engine.h"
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
        ss << "levels reached:";
        for (int l : levels) ss << " " << l;
        ss << "\n";
    }
    double fps = cpuSeconds > 0 ? static_cast<double>(frames) / cpuSeconds : 0;
    ss << "frames " << frames << ", cpu seconds " << cpuSeconds << ", frames per cpu second "
       << static_cast<long>(fps) << "\n";
    return ss.str();
}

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
    auto press = [&](const std::string& name) {
        Vec2 p;
        if (!findPressPoint(engine, name, p)) return false;
        engine.queueTouchBegan(0, p);
        engine.queueTouchEnded(0, p);
        step();
        return true;
    };
    auto waitFor = [&](auto done, double seconds) {
        for (long i = 0; i < static_cast<long>(seconds * 60); ++i) {
            if (done()) return true;
            step();
        }
        return done();
    };
    const std::string button = o.mode == "classic" ? "btnclassic" : o.mode == "casual" ? "btncasual" : "btnsurvival";
    const std::string scene = o.mode;

    if (!waitFor([&] { return sceneKind(engine) == "menu"; }, 60)) {
        s.error = "the menu never appeared";
        return s;
    }
    for (int game = 0; game < o.games && !engine.isEnded(); ++game) {
        // Into the mode: from the menu (through the progress prompt's "continue" in the level
        // mode when it offers one) or by restarting from the result dialog.
        // A prompt over the result (the rating prompt) or the menu (the progress prompt) is
        // answered "no": no rating, and a new level-mode game from level 1.
        // The daily bonus over the menu (the first start of a day) closes only once a cell is
        // opened: the bot opens one and waits for the dialog to leave.
        auto dialogs = openDialogs(engine);
        if (std::find(dialogs.begin(), dialogs.end(), "GameDailyBonusLayer") != dialogs.end() && press("btnitem"))
            waitFor([&] { return openDialogs(engine).empty(); }, 15);
        for (int tries = 0; tries < 3 && !openDialogs(engine).empty(); ++tries) press("btnno");
        if (sceneKind(engine) == "result") press("btnrestart");
        else if (sceneKind(engine) == "menu") {
            press(button);
            step(2);
            if (!openDialogs(engine).empty()) press("btnno");
        }
        if (!waitFor([&] { return sceneKind(engine) == scene && runningBoard(engine); }, 10)) {
            s.error = "the " + o.mode + " mode did not open (screen: " + sceneKind(engine);
            for (const auto& d : openDialogs(engine)) s.error += ", " + d;
            s.error += ")";
            break;
        }
        double started = engine.getTime();
        int level = 0, score = 0;
        while (!engine.isEnded()) {
            if (sceneKind(engine) == "result") break;
            GameBoardLayer* b = runningBoard(engine);
            if (!b) {
                step();
                continue;
            }
            if (!openDialogs(engine).empty()) {  // a prompt over the board: take the default way on
                if (!press("btnno") && !press("btnclose")) step();
                continue;
            }
            score = b->displayScore;
            if (b->gameState != 0 || b->boardBusy || !b->flyScores.empty()) {
                step();
                continue;
            }
            BotMove m = chooseMove(boardOf(*b), o.strategy);
            if (m.row < 0) {
                step();
                continue;
            }
            Vec2 p = b->convertToWorldSpace(b->positionOfElement(m.row, m.col));
            engine.queueTouchBegan(0, p);
            engine.queueTouchEnded(0, p);
            step();
            if (GameManage::getClickPattern() == 0) {  // the two-tap mode confirms the selection
                engine.queueTouchBegan(0, p);
                engine.queueTouchEnded(0, p);
                step();
            }
            if (engine.getTime() - started > o.maxSecondsPerGame) {
                ++s.abandoned;
                break;
            }
        }
        level = GameManage::playerData.curLevel;
        // Touches are off while the result fades in.
        waitFor([&] { return sceneKind(engine) == "result" && !engine.isInTransition(); }, 10);
        if (auto final = resultFinalScore(engine)) score = *final;
        s.scores.push_back(score);
        s.levels.push_back(level);
        ++s.games;
    }
    s.frames = engine.getFrameCount() - frameStart;
    s.cpuSeconds = cpuNow() - cpuStart;
    return s;
}

}  // namespace gf::desktop
