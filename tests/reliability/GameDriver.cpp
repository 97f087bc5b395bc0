// The script driver of the reliability tests.
#include "tests/reliability/GameDriver.h"

#include "tests/reliability/StoreFiles.h"

namespace gf::test {

GameDriver::GameDriver(const std::vector<std::string>& args, const std::string& stderrFile,
                       const std::vector<std::string>& env)
    : err_(stderrFile) {
    ProgramRun::Setup s;
    s.args = {"--headless", "--script", "-"};
    s.args.insert(s.args.end(), args.begin(), args.end());
    s.env = env;
    s.stderrFile = stderrFile;
    run_ = std::make_unique<ProgramRun>(s);
}

bool GameDriver::command(const std::string& line) { return run_->started() && run_->send(line); }

nlohmann::json GameDriver::state() {
    if (!command("state")) return nullptr;
    auto line = run_->readLine(120);
    if (!line) return nullptr;
    return nlohmann::json::parse(*line, nullptr, false);
}

nlohmann::json GameDriver::waitUntil(const std::function<bool(const nlohmann::json&)>& done, double seconds) {
    for (double t = 0; t <= seconds; t += 0.25) {
        nlohmann::json s = state();
        if (s.is_null() || s.is_discarded()) return nullptr;
        if (done(s)) return s;
        if (!command("wait 0.25")) return nullptr;
    }
    return nullptr;
}

int GameDriver::quit() {
    command("quit");
    run_->closeInput();
    return run_->wait(120);
}

std::string GameDriver::stderrText() const { return readFile(err_); }

nlohmann::json toMenu(GameDriver& g) {
    if (g.waitUntil([](const nlohmann::json& s) { return s["scene"] == "menu"; }, 60).is_null()) return nullptr;
    g.command("wait 1");
    return g.state();
}

nlohmann::json answer(GameDriver& g, const std::string& dialog, const std::string& button) {
    nlohmann::json s = g.state();
    for (int i = 0; i < 20 && hasDialog(s, dialog); ++i) {
        g.command("press " + button);
        g.command("wait 0.25");
        s = g.state();
    }
    return s;
}

bool closeBonus(GameDriver& g) {
    if (!hasDialog(g.state(), "GameDailyBonusLayer")) return true;
    // One cell is picked; its button then hides and the dialog closes by itself.
    g.command("press btnitem");
    return !g.waitUntil([](const nlohmann::json& st) { return !hasDialog(st, "GameDailyBonusLayer"); }, 20).is_null();
}

std::optional<std::pair<int, int>> groupCell(const nlohmann::json& s) {
    if (!s.is_object() || !s["mode"].is_object()) return std::nullopt;
    const auto& board = s["mode"]["board"];
    for (std::size_t r = 0; r < board.size(); ++r)
        for (std::size_t c = 0; c < board[r].size(); ++c) {
            int k = board[r][c];
            if (k < 0 || k > 4) continue;
            if ((c + 1 < board[r].size() && board[r][c + 1] == k) || (r + 1 < board.size() && board[r + 1][c] == k))
                return std::pair{static_cast<int>(r), static_cast<int>(c)};
        }
    return std::nullopt;
}

bool onScene(const nlohmann::json& s, const std::string& scene) {
    return s.is_object() && s["scene"] == scene && s["dialogs"].empty();
}

bool hasDialog(const nlohmann::json& s, const std::string& dialog) {
    if (!s.is_object()) return false;
    for (const auto& d : s["dialogs"])
        if (d == dialog) return true;
    return false;
}

}  // namespace gf::test
