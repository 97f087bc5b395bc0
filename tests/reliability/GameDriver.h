// Drives the real program through `--script -`, a command at a time, reading its state lines.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/reliability/ProgramRun.h"

namespace gf::test {

class GameDriver {
public:
    // How the program is started besides its arguments.
    struct Launch {
        std::vector<std::string> env;  // "NAME=value" added to the environment
        int fd3 = -1;                  // handed over as descriptor 3 (the store's write log)
        bool asNobody = false;         // run as the unprivileged user nobody (the test runs as root),
                                       // from programForAnyUser()'s copy
    };
    // Starts `glimmerfold --headless --script - ARGS...` (standard error into `stderrFile`).
    GameDriver(const std::vector<std::string>& args, const std::string& stderrFile,
               const std::vector<std::string>& env = {});
    GameDriver(const std::vector<std::string>& args, const std::string& stderrFile, const Launch& launch);

    // Sends one script command; false once the program has stopped following the script.
    bool command(const std::string& line);
    // The state line of the game now (null when the program no longer answers).
    nlohmann::json state();
    // Waits in steps of a quarter second of game time until `done(state)` holds; returns the
    // last state (null when it never held within `seconds` of game time or the program ended).
    nlohmann::json waitUntil(const std::function<bool(const nlohmann::json&)>& done, double seconds);
    // Quits through the game and returns the exit status (128 + signal when one ended it).
    int quit();
    const std::string& stderrFile() const { return err_; }
    std::string stderrText() const;

private:
    std::unique_ptr<ProgramRun> run_;
    std::string err_;
};

// The program and its content copied into a folder of the temporary folder that every user can
// enter and read (made on first use, removed when the test program ends): a run as another user
// must not depend on where the build tree lies, which may be a folder only its owner can enter.
// Empty, with the reason in `why`, when that user could still not reach the copy (a temporary
// folder inside a private one).
std::string programForAnyUser(std::string& why);

// Steps until the menu is up and half a second more (the bonus dialog may open over it); the
// state then, or null when the menu never came.
nlohmann::json toMenu(GameDriver& g);
// Answers a dialog with the button until it is gone; the state afterwards.
nlohmann::json answer(GameDriver& g, const std::string& dialog, const std::string& button);
// Closes the menu's bonus dialog when it is open (a cell is picked, the dialog closes itself).
bool closeBonus(GameDriver& g);

// The modes as the menu opens them.
struct ModeButton {
    const char* scene;   // the state line's scene name
    const char* button;  // the menu's button
};
inline constexpr ModeButton kModeButtons[] = {{"casual", "btncasual"}, {"classic", "btnclassic"}, {"survive", "btnsurvival"}};

// A cell of the running board that has a neighbour of its colour (a group to burst), if any.
std::optional<std::pair<int, int>> groupCell(const nlohmann::json& state);

// From the menu into the mode (closing the bonus dialog first, continuing a saved level), until
// its board is in play or the game has already ended; the state then, or null (with `why`).
nlohmann::json enterMode(GameDriver& g, const ModeButton& mode, std::string& why);
// Bursts one group of the board in play and lets the tiles settle; the state afterwards (null
// when the program stopped). Returns `state` itself when there is no group to burst.
nlohmann::json burstOne(GameDriver& g, const nlohmann::json& state);

// Whether a state line shows that scene, with no dialog open.
bool onScene(const nlohmann::json& state, const std::string& scene);
bool hasDialog(const nlohmann::json& state, const std::string& dialog);

}  // namespace gf::test
