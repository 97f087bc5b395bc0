// The script driver of the reliability tests.
#include "tests/reliability/GameDriver.h"

#include <sys/stat.h>

#include <filesystem>

#include "tests/reliability/StoreFiles.h"
#include "tests/support/Process.h"

namespace gf::test {

namespace fs = std::filesystem;

namespace {
// The first folder on the way to `path` that other users may not pass through, or "".
std::string firstClosedFolder(const fs::path& path) {
    for (fs::path dir = fs::absolute(path).parent_path();; dir = dir.parent_path()) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return dir.string();
        if (dir == dir.root_path()) return "";
    }
}

struct ProgramCopy {
    TempDir folder{"any_user"};
    std::string program, why;
    ProgramCopy() {
        if (folder.path().empty()) {
            why = "no temporary folder for a copy of the program";
            return;
        }
        std::error_code ec;
        fs::copy_file(programPath(), folder / "glimmerfold", ec);
        if (!ec) fs::copy(std::string(GF_BINARY_DIR) + "/res", folder / "res", fs::copy_options::recursive, ec);
        if (ec) {
            why = "cannot copy the program and its content to " + folder.path() + ": " + ec.message();
            return;
        }
        // Readable by all whatever the umask the build ran under.
        const auto everyone = fs::perms::others_read | fs::perms::group_read;
        const auto through = fs::perms::others_exec | fs::perms::group_exec;
        fs::permissions(folder.path(), everyone | through, fs::perm_options::add, ec);
        fs::permissions(folder / "glimmerfold", everyone | through, fs::perm_options::add, ec);
        for (const auto& entry : fs::recursive_directory_iterator(folder / "res", ec))
            fs::permissions(entry.path(), entry.is_directory() ? everyone | through : everyone, fs::perm_options::add, ec);
        program = folder / "glimmerfold";
        if (std::string closed = firstClosedFolder(program); !closed.empty()) {
            why = "other users cannot enter " + closed + ", which holds the temporary folder";
            program.clear();
        }
    }
};
}  // namespace

std::string programForAnyUser(std::string& why) {
    static ProgramCopy copy;
    why = copy.why;
    return copy.program;
}

GameDriver::GameDriver(const std::vector<std::string>& args, const std::string& stderrFile,
                       const std::vector<std::string>& env)
    : GameDriver(args, stderrFile, Launch{env, -1, false}) {}

GameDriver::GameDriver(const std::vector<std::string>& args, const std::string& stderrFile, const Launch& launch)
    : err_(stderrFile) {
    ProgramRun::Setup s;
    s.args = {"--headless", "--script", "-"};
    s.args.insert(s.args.end(), args.begin(), args.end());
    if (launch.asNobody) {
        // setpriv drops to nobody in the child before the program starts.
        std::string why;
        s.args.insert(s.args.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", programForAnyUser(why)});
        s.program = "/usr/bin/setpriv";
    }
    s.env = launch.env;
    s.stderrFile = stderrFile;
    s.fd3 = launch.fd3;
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

nlohmann::json enterMode(GameDriver& g, const ModeButton& mode, std::string& why) {
    if (toMenu(g).is_null()) return why = "the menu never came", nullptr;
    if (!closeBonus(g)) return why = "the bonus dialog never closed", nullptr;
    if (!g.command(std::string("press ") + mode.button)) return why = "the program stopped", nullptr;
    nlohmann::json s =
        g.waitUntil([](const nlohmann::json& st) { return st["scene"] != "menu" || !st["dialogs"].empty(); }, 5);
    if (s.is_null()) return why = std::string("nothing happened on ") + mode.button, nullptr;
    if (hasDialog(s, "GameProgressTipsLayer")) answer(g, "GameProgressTipsLayer", "btnyes");  // continue the saved level
    // Into play, or straight to the game's end when the restored board has no group left.
    auto ended = [](const nlohmann::json& st) { return st["scene"] == "result" || hasDialog(st, "GameJieSuanLayer"); };
    auto inPlay = [&](const nlohmann::json& st) { return onScene(st, mode.scene) && st["mode"]["gameState"] == 0; };
    // The level mode's help opens on its own at the mode's first start: it is closed.
    s = g.waitUntil([&](const nlohmann::json& st) { return inPlay(st) || ended(st) || hasDialog(st, "GameHelpLayer"); }, 30);
    if (hasDialog(s, "GameHelpLayer")) {
        g.command("wait 0.6");  // it opens as the screens fade, when touches are off
        answer(g, "GameHelpLayer", "btnclose");
        s = g.waitUntil([&](const nlohmann::json& st) { return inPlay(st) || ended(st); }, 30);
    }
    if (s.is_null()) {
        nlohmann::json now = g.state();
        if (now.is_null()) return why = "the program stopped", nullptr;
        why = std::string("the ") + mode.scene + " mode did not come into play: scene " + now["scene"].dump() +
              ", dialogs " + now["dialogs"].dump() + ", mode " + now["mode"].dump().substr(0, 300);
    }
    return s;
}

nlohmann::json burstOne(GameDriver& g, const nlohmann::json& state) {
    auto cell = groupCell(state);
    if (!cell) return state;
    if (!g.command("cell " + std::to_string(cell->first) + " " + std::to_string(cell->second))) return nullptr;
    g.command("wait 1.5");
    return g.state();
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
