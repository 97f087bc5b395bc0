// The automation script language: one command a line, run against the real game.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "runner/Driver.h"
#include "engine/core/Types.h"

namespace gf {
class Engine;
}

namespace gf::desktop {

struct ScriptCommand {
    enum Kind {
        Wait, Frames, Tap, Cell, Press, Key, Background, Foreground, Quit, State, Screenshot, Where,
        // Queued for the next frame without stepping it (what a recording needs to be exact).
        Down, Move, Up, Cancel, KeyDown, KeyUp,
    };
    Kind kind = Frames;
    double seconds = 0;   // wait
    long frames = 0;      // frames
    Vec2 point;           // tap, down, move, up, cancel
    int touch = 0;        // down, move, up, cancel: the touch id
    int row = 0, col = 0; // cell
    int key = 0;          // key, keydown, keyup
    std::string text;     // press, where: the widget name (where cell: "cell R C"); screenshot: the file
    bool whereCell = false;  // where: a cell (row, col) rather than a widget
};

// Parses one line. Blank lines and `#` comments give no command and no error.
// Returns false with `error` set when the line is not a valid command.
bool parseScriptLine(const std::string& line, std::optional<ScriptCommand>& out, std::string& error);

// What the runner needs of the program around it.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    virtual Engine& engine() = 0;
    // The design point at the centre of a board cell of the running mode.
    virtual bool cellCenter(int row, int col, Vec2& out, std::string& error) = 0;
    // The square of that cell in design units (where a touch reaches it); without a board of its
    // own to measure, a host answers the centre alone.
    virtual bool cellRect(int row, int col, Rect& out, std::string& error) {
        Vec2 centre;
        if (!cellCenter(row, col, centre, error)) return false;
        out = Rect(centre.x, centre.y, 0, 0);
        return true;
    }
    // One line of JSON describing the game now.
    virtual std::string stateLine() = 0;
    virtual bool screenshot(const std::string& file, std::string& error) = 0;
    // The game's quit function.
    virtual void quit() = 0;
    // Called after every frame the runner steps (recording, checks).
    virtual void afterFrame() {}
};

// Runs a script; returns the exit code: 0 when it ran to its end (or the game quit), 3 at the
// first command that could not be carried out (after printing `NAME:LINE: what is wrong` to `err`).
int runScript(std::istream& in, const std::string& name, ScriptHost& host, std::ostream& out, std::ostream& err);

}  // namespace gf::desktop
