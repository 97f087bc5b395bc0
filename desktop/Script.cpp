// Parsing and running automation scripts.
#include "desktop/Script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <vector>

#include "engine/core/Engine.h"

namespace gf::desktop {

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream ss(line);
    std::vector<std::string> out;
    std::string w;
    while (ss >> w) out.push_back(w);
    return out;
}

bool number(const std::string& s, double& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(out);
}

bool whole(const std::string& s, long& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

}  // namespace

bool parseScriptLine(const std::string& raw, std::optional<ScriptCommand>& out, std::string& error) {
    out.reset();
    std::string line = raw.substr(0, raw.find('#'));
    auto w = words(line);
    if (w.empty()) return true;
    const std::string& verb = w[0];
    ScriptCommand c;
    auto wantArgs = [&](std::size_t n, const std::string& usage) {
        if (w.size() == n + 1) return true;
        error = "'" + verb + "' takes " + usage;
        return false;
    };
    auto point = [&](std::size_t at) {
        double x = 0, y = 0;
        if (!number(w[at], x) || !number(w[at + 1], y)) return error = verb + " wants two numbers, X and Y", false;
        c.point = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    };
    auto keyCode = [&]() {
        long k = 0;
        if (!whole(w[1], k) || k < 0 || k > 100000) return error = verb + " wants a key code, not '" + w[1] + "'", false;
        c.key = static_cast<int>(k);
        return true;
    };
    if (verb == "wait") {
        if (!wantArgs(1, "seconds: wait S")) return false;
        if (!number(w[1], c.seconds) || c.seconds < 0 || c.seconds > 1e6) return error = "wait wants seconds from 0, not '" + w[1] + "'", false;
        c.kind = ScriptCommand::Wait;
    } else if (verb == "frames") {
        if (!wantArgs(1, "a count: frames N")) return false;
        if (!whole(w[1], c.frames) || c.frames < 0 || c.frames > 100000000L) return error = "frames wants a whole number from 0, not '" + w[1] + "'", false;
        c.kind = ScriptCommand::Frames;
    } else if (verb == "tap") {
        if (!wantArgs(2, "a design point: tap X Y") || !point(1)) return false;
        c.kind = ScriptCommand::Tap;
    } else if (verb == "down" || verb == "move" || verb == "up" || verb == "cancel") {
        if (w.size() != 3 && w.size() != 4) return error = "'" + verb + "' takes a design point and maybe a touch id: " + verb + " X Y [ID]", false;
        if (!point(1)) return false;
        long id = 0;
        if (w.size() == 4 && (!whole(w[3], id) || id < 0 || id > 1000)) return error = verb + " wants a touch id from 0 to 1000, not '" + w[3] + "'", false;
        c.touch = static_cast<int>(id);
        c.kind = verb == "down" ? ScriptCommand::Down : verb == "move" ? ScriptCommand::Move
                 : verb == "up" ? ScriptCommand::Up : ScriptCommand::Cancel;
    } else if (verb == "cell") {
        long r = 0, col = 0;
        if (!wantArgs(2, "a row and a column: cell R C")) return false;
        if (!whole(w[1], r) || !whole(w[2], col) || r < -100000 || r > 100000 || col < -100000 || col > 100000)
            return error = "cell wants two whole numbers, R and C", false;
        c.kind = ScriptCommand::Cell;
        c.row = static_cast<int>(r);
        c.col = static_cast<int>(col);
    } else if (verb == "press" || verb == "where") {
        if (!wantArgs(1, verb == "press" ? "a widget name: press NAME" : "a widget name: where NAME")) return false;
        c.kind = verb == "press" ? ScriptCommand::Press : ScriptCommand::Where;
        c.text = w[1];
    } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
        if (!wantArgs(1, "a key code: " + verb + " CODE") || !keyCode()) return false;
        c.kind = verb == "key" ? ScriptCommand::Key : verb == "keydown" ? ScriptCommand::KeyDown : ScriptCommand::KeyUp;
    } else if (verb == "background" || verb == "foreground" || verb == "quit" || verb == "state") {
        if (!wantArgs(0, "nothing")) return false;
        c.kind = verb == "background" ? ScriptCommand::Background
                 : verb == "foreground" ? ScriptCommand::Foreground
                 : verb == "quit"       ? ScriptCommand::Quit
                                        : ScriptCommand::State;
    } else if (verb == "screenshot") {
        if (!wantArgs(1, "a file: screenshot FILE")) return false;
        c.kind = ScriptCommand::Screenshot;
        c.text = w[1];
    } else {
        error = "unknown command '" + verb + "'";
        return false;
    }
    out = c;
    return true;
}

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
    while (std::getline(in, line)) {
        ++lineNo;
        std::optional<ScriptCommand> cmd;
        std::string error;
        auto fail = [&](const std::string& what) {
            err << name << ":" << lineNo << ": " << what << std::endl;
            return 3;
        };
        if (!parseScriptLine(line, cmd, error)) return fail(error);
        if (!cmd) continue;
        if (engine.isEnded()) return fail("the game has quit");
        const ScriptCommand& c = *cmd;
        switch (c.kind) {
            case ScriptCommand::Wait: driver.seconds(c.seconds); break;
            case ScriptCommand::Frames: driver.step(c.frames); break;
            case ScriptCommand::Tap: driver.tap(c.point); break;
            case ScriptCommand::Down: engine.queueTouchBegan(c.touch, c.point); break;
            case ScriptCommand::Move: engine.queueTouchMoved(c.touch, c.point); break;
            case ScriptCommand::Up: engine.queueTouchEnded(c.touch, c.point); break;
            case ScriptCommand::Cancel: engine.queueTouchCancelled(c.touch, c.point); break;
            case ScriptCommand::Cell: {
                Vec2 p;
                if (!host.cellCenter(c.row, c.col, p, error)) return fail(error);
                if (auto off = touchesOff(); !off.empty()) return fail(off);
                driver.tap(p);
                break;
            }
            case ScriptCommand::Press: {
                Vec2 p;
                if (!findPressPoint(engine, c.text, p)) return fail("no visible widget named '" + c.text + "'");
                if (auto off = touchesOff(); !off.empty()) return fail(off);
                driver.tap(p);
                break;
            }
            case ScriptCommand::Where: {
                Vec2 p;
                if (!findPressPoint(engine, c.text, p)) return fail("no visible widget named '" + c.text + "'");
                out << nlohmann::ordered_json{{"where", c.text}, {"x", p.x}, {"y", p.y}}.dump() << std::endl;
                break;
            }
            case ScriptCommand::Key: driver.key(c.key); break;
            case ScriptCommand::KeyDown: engine.queueKeyPressed(c.key); break;
            case ScriptCommand::KeyUp: engine.queueKeyReleased(c.key); break;
            case ScriptCommand::Background: engine.enterBackground(); break;
            case ScriptCommand::Foreground: engine.enterForeground(); break;
            case ScriptCommand::Quit:
                host.quit();
                driver.step();
                return 0;
            case ScriptCommand::State: out << host.stateLine() << std::endl; break;
            case ScriptCommand::Screenshot:
                if (!host.screenshot(c.text, error)) return fail(error);
                break;
        }
    }
    return 0;
}

}  // namespace gf::desktop
