// Parsing and running automation scripts.
#include "runner/Script.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace gf::desktop {

namespace {

// Splits at any run of white space, so tabs and the carriage return of a Windows line end
// disappear. There is no quoting: a widget or file name with a blank in it becomes two words.
std::vector<std::string> words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> out;
    std::string word;
    while (stream >> word) out.push_back(word);
    return out;
}

// strtod accepts "inf" and "nan" as numbers, which is why isfinite is asked as well. out may be
// written even when the answer is false, so callers use it only after true.
bool number(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(out);
}

// Base 10 is fixed, so "010" is ten and not an octal eight. "12.5" stops at the point and is
// refused. A sign is taken; the range is left to the callers.
bool whole(const std::string& text, long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

}  // namespace

bool parseScriptLine(const std::string& raw, std::optional<ScriptCommand>& out, std::string& error) {
    // Cleared first, so after an error or a blank line the caller never finds the command of an
    // earlier line here.
    out.reset();
    // Without a # find gives npos and the whole line is kept. A # cuts anywhere, also inside a
    // word: "screenshot a#b.png" asks for the file "a".
    std::string line = raw.substr(0, raw.find('#'));
    const auto tokens = words(line);
    if (tokens.empty()) return true;
    const std::string& verb = tokens[0];
    ScriptCommand command;
    // count leaves out the verb itself. This has to succeed before tokens[1] and later words are
    // read, as the readers below do not check that they exist.
    auto wantArgs = [&](std::size_t count, const std::string& usage) {
        if (tokens.size() == count + 1) return true;
        error = "'" + verb + "' takes " + usage;
        return false;
    };
    auto point = [&](std::size_t at) {
        double x = 0, y = 0;
        // Design points as the engine's floats: a coordinate beyond their range would be infinite.
        constexpr double kFar = 1e9;
        if (!number(tokens[at], x) || !number(tokens[at + 1], y) || std::fabs(x) > kFar || std::fabs(y) > kFar)
            return error = verb + " wants two numbers, X and Y", false;
        command.point = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    };
    auto keyCode = [&]() {
        long code = 0;
        // The comma operator sets the error and then yields false as the returned value; the same
        // form is used below. The range check also makes the cast to int lossless.
        if (!whole(tokens[1], code) || code < 0 || code > 100000) return error = verb + " wants a key code, not '" + tokens[1] + "'", false;
        command.key = static_cast<int>(code);
        return true;
    };
    if (verb == "wait") {
        if (!wantArgs(1, "seconds: wait S")) return false;
        // Seconds are parsed straight into the command, which reaches out only at the end of the
        // function, so a refused value goes nowhere.
        if (!number(tokens[1], command.seconds) || command.seconds < 0 || command.seconds > 1e6) return error = "wait wants seconds from 0, not '" + tokens[1] + "'", false;
        command.kind = ScriptCommand::Wait;
    } else if (verb == "frames") {
        if (!wantArgs(1, "a count: frames N")) return false;
        if (!whole(tokens[1], command.frames) || command.frames < 0 || command.frames > 100000000L) return error = "frames wants a whole number from 0, not '" + tokens[1] + "'", false;
        command.kind = ScriptCommand::Frames;
    } else if (verb == "tap") {
        // The order matters: point(1) reads tokens[1] and tokens[2], and the || reaches it only
        // when both are there.
        if (!wantArgs(2, "a design point: tap X Y") || !point(1)) return false;
        command.kind = ScriptCommand::Tap;
    } else if (verb == "down" || verb == "move" || verb == "up" || verb == "cancel") {
        // The counts include the verb: 3 words without a touch id, 4 with one. Without one the id
        // is 0.
        if (tokens.size() != 3 && tokens.size() != 4) return error = "'" + verb + "' takes a design point and maybe a touch id: " + verb + " X Y [ID]", false;
        if (!point(1)) return false;
        long id = 0;
        if (tokens.size() == 4 && (!whole(tokens[3], id) || id < 0 || id > 1000)) return error = verb + " wants a touch id from 0 to 1000, not '" + tokens[3] + "'", false;
        command.touch = static_cast<int>(id);
        command.kind = verb == "down" ? ScriptCommand::Down : verb == "move" ? ScriptCommand::Move
                 : verb == "up" ? ScriptCommand::Up : ScriptCommand::Cancel;
    } else if (verb == "cell") {
        long row = 0, col = 0;
        if (!wantArgs(2, "a row and a column: cell R C")) return false;
        // Negative numbers pass here. The limits only keep the casts to int exact; whether the
        // board has such a cell is for the host to say when the command runs.
        if (!whole(tokens[1], row) || !whole(tokens[2], col) || row < -100000 || row > 100000 || col < -100000 || col > 100000)
            return error = "cell wants two whole numbers, R and C", false;
        command.kind = ScriptCommand::Cell;
        command.row = static_cast<int>(row);
        command.col = static_cast<int>(col);
    } else if (verb == "where" && tokens.size() == 4 && tokens[1] == "cell") {
        // This branch stands before the plain "where" and needs all four words. "where cell" alone
        // goes on to the next branch and looks for a widget named "cell"; "where cell 3" fails
        // there with the usage of both forms.
        long row = 0, col = 0;
        if (!whole(tokens[2], row) || !whole(tokens[3], col) || row < -100000 || row > 100000 || col < -100000 || col > 100000)
            return error = "where cell wants two whole numbers, R and C", false;
        command.kind = ScriptCommand::Where;
        // Not used to find the cell: runScript prints it back as the "where" value of its answer.
        command.text = "cell " + tokens[2] + " " + tokens[3];
        command.row = static_cast<int>(row);
        command.col = static_cast<int>(col);
        command.whereCell = true;
    } else if (verb == "press" || verb == "where") {
        if (!wantArgs(1, verb == "press" ? "a widget name: press NAME" : "a widget name or a cell: where NAME, where cell R C")) return false;
        command.kind = verb == "press" ? ScriptCommand::Press : ScriptCommand::Where;
        command.text = tokens[1];
    } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
        if (!wantArgs(1, "a key code: " + verb + " CODE") || !keyCode()) return false;
        command.kind = verb == "key" ? ScriptCommand::Key : verb == "keydown" ? ScriptCommand::KeyDown : ScriptCommand::KeyUp;
    } else if (verb == "background" || verb == "foreground" || verb == "quit" || verb == "state") {
        if (!wantArgs(0, "nothing")) return false;
        command.kind = verb == "background" ? ScriptCommand::Background
                 : verb == "foreground" ? ScriptCommand::Foreground
                 : verb == "quit"       ? ScriptCommand::Quit
                                        : ScriptCommand::State;
    } else if (verb == "screenshot") {
        if (!wantArgs(1, "a file: screenshot FILE")) return false;
        command.kind = ScriptCommand::Screenshot;
        command.text = tokens[1];
    } else {
        error = "unknown command '" + verb + "'";
        return false;
    }
    out = command;
    return true;
}

// Commands run as they are read, so those before a faulty line have already acted on the game.
// Besides 0 and 3 it returns 2 when the input itself cannot be read or has a line too long for a
// script.
int runScript(std::istream& in, const std::string& name, ScriptHost& host, std::ostream& out, std::ostream& err) {
    Engine& engine = host.engine();
    Driver driver(engine);
    driver.setAfterFrame([&host] { host.afterFrame(); });
    // `press` and `cell` aim at something on the screen; a touch the engine would drop cannot hit it.
    auto touchesOff = [&]() -> std::string {
        if (!engine.isAnimating()) return "the game is in the background (foreground first)";
        if (engine.isInTransition()) return "touches are off while the screens fade (wait first)";
        return "";
    };
    std::string line;
    int lineNo = 0;
    // A line as long as no command is: what is read is not a script (a device, a binary file),
    // and reading on would hold it all in memory.
    constexpr std::streamsize kLongestLine = 4096;
    std::array<char, kLongestLine + 2> buffer{};
    for (;;) {
        in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // Asked first, because fail() is also true after a read error and would hide it. The line
        // number is raised only further down, hence the + 1.
        if (in.bad()) {
            err << printable(name) << ":" << lineNo + 1 << ": cannot be read" << std::endl;
            return 2;
        }
        // Both flags together mean that nothing was left to read. A last line without a newline
        // sets only eof, so it is still run and the next round ends the loop.
        if (in.fail() && in.eof()) break;
        ++lineNo;
        // With the end of input ruled out, a failure here means the line did not fit the buffer.
        if (in.fail()) {
            err << printable(name) << ":" << lineNo << ": a line longer than " << kLongestLine << " characters: not a script" << std::endl;
            return 2;
        }
        // (the count includes the newline, unless the file ended first)
        line.assign(buffer.data(), static_cast<std::size_t>(in.gcount() - (in.eof() ? 0 : 1)));
        std::optional<ScriptCommand> parsed;
        std::string error;
        auto fail = [&](const std::string& what) {
            err << printable(name) << ":" << lineNo << ": " << printable(what) << std::endl;
            return 3;
        };
        if (!parseScriptLine(line, parsed, error)) return fail(error);
        if (!parsed) continue;
        // Asked after blank and comment lines are skipped, so a script may end with those once the
        // game has quit; a further command is an error.
        if (engine.isEnded()) return fail("the game has quit");
        const ScriptCommand& command = *parsed;
        switch (command.kind) {
            case ScriptCommand::Wait: driver.seconds(command.seconds); break;
            case ScriptCommand::Frames: driver.step(command.frames); break;
            case ScriptCommand::Tap: driver.tap(command.point); break;
            case ScriptCommand::Down: engine.queueTouchBegan(command.touch, command.point); break;
            case ScriptCommand::Move: engine.queueTouchMoved(command.touch, command.point); break;
            case ScriptCommand::Up: engine.queueTouchEnded(command.touch, command.point); break;
            case ScriptCommand::Cancel: engine.queueTouchCancelled(command.touch, command.point); break;
            case ScriptCommand::Cell: {
                Vec2 point;
                if (!host.cellCenter(command.row, command.col, point, error)) return fail(error);
                // Asked after the cell is looked up, so a cell the host refuses is reported as
                // such even in the background or during a fade.
                if (auto off = touchesOff(); !off.empty()) return fail(off);
                driver.tap(point);
                break;
            }
            case ScriptCommand::Press: {
                Vec2 point;
                if (!findPressPoint(engine, command.text, point)) return fail("no visible widget named '" + command.text + "'");
                if (auto off = touchesOff(); !off.empty()) return fail(off);
                driver.tap(point);
                break;
            }
            case ScriptCommand::Where: {
                Rect r;
                if (command.whereCell) {
                    // Measuring sends no touch, so unlike "cell" and "press" this does not ask
                    // touchesOff and works during a fade too.
                    if (!host.cellRect(command.row, command.col, r, error)) return fail(error);
                } else if (!findPressRect(engine, command.text, r)) {
                    return fail("no visible widget named '" + command.text + "'");
                }
                // ordered_json keeps the keys in the order written here. x and y are the centre:
                // left 10 and width 20 give x 20. endl flushes, so a program reading the output
                // gets each answer at once.
                out << nlohmann::ordered_json{{"where", command.text},
                                              {"x", r.origin.x + r.size.width / 2},
                                              {"y", r.origin.y + r.size.height / 2},
                                              {"left", r.origin.x},
                                              {"bottom", r.origin.y},
                                              {"width", r.size.width},
                                              {"height", r.size.height}}
                           .dump()
                    << std::endl;
                break;
            }
            case ScriptCommand::Key: driver.key(command.key); break;
            case ScriptCommand::KeyDown: engine.queueKeyPressed(command.key); break;
            case ScriptCommand::KeyUp: engine.queueKeyReleased(command.key); break;
            case ScriptCommand::Background: engine.enterBackground(); break;
            case ScriptCommand::Foreground: engine.enterForeground(); break;
            case ScriptCommand::Quit:
                // The driver steps once more after the request, then the script ends with success;
                // lines after "quit" are not read.
                host.quit();
                driver.step();
                return 0;
            case ScriptCommand::State: out << host.stateLine() << std::endl; break;
            case ScriptCommand::Screenshot:
                if (!host.screenshot(command.text, error)) return fail(error);
                break;
        }
    }
    return 0;
}

}  // namespace gf::desktop
