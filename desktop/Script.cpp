// Parsing and running automation scripts.
#include "desktop/Script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Widget.h"

namespace gf::desktop {

namespace {
constexpr float kFrame = 1.0f / 60.0f;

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

void collectWidgets(Node* node, const std::string& name, std::vector<ui::Widget*>& out) {
    if (!node->isVisible()) return;
    node->sortChildren();
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collectWidgets(children[i], name, out);
    if (auto* w = dynamic_cast<ui::Widget*>(node); w && w->getName() == name) out.push_back(w);
    for (; i < children.size(); ++i) collectWidgets(children[i], name, out);
}
}  // namespace

bool parseScriptLine(const std::string& raw, std::optional<ScriptCommand>& out, std::string& error) {
    out.reset();
    std::string line = raw.substr(0, raw.find('#'));
    auto w = words(line);
    if (w.empty()) return true;
    const std::string& verb = w[0];
    ScriptCommand c;
    auto wantArgs = [&](std::size_t n, const char* usage) {
        if (w.size() == n + 1) return true;
        error = "'" + verb + "' takes " + usage;
        return false;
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
        double x = 0, y = 0;
        if (!wantArgs(2, "a design point: tap X Y")) return false;
        if (!number(w[1], x) || !number(w[2], y)) return error = "tap wants two numbers, X and Y", false;
        c.kind = ScriptCommand::Tap;
        c.point = {static_cast<float>(x), static_cast<float>(y)};
    } else if (verb == "cell") {
        long r = 0, col = 0;
        if (!wantArgs(2, "a row and a column: cell R C")) return false;
        if (!whole(w[1], r) || !whole(w[2], col)) return error = "cell wants two whole numbers, R and C", false;
        c.kind = ScriptCommand::Cell;
        c.row = static_cast<int>(r);
        c.col = static_cast<int>(col);
    } else if (verb == "press") {
        if (!wantArgs(1, "a widget name: press NAME")) return false;
        c.kind = ScriptCommand::Press;
        c.text = w[1];
    } else if (verb == "key") {
        long k = 0;
        if (!wantArgs(1, "a key code: key CODE")) return false;
        if (!whole(w[1], k) || k < 0 || k > 100000) return error = "key wants a key code, not '" + w[1] + "'", false;
        c.kind = ScriptCommand::Key;
        c.key = static_cast<int>(k);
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

bool findPressPoint(Engine& engine, const std::string& name, Vec2& out) {
    Scene* scene = engine.getRunningScene();
    if (!scene) return false;
    std::vector<ui::Widget*> found;
    collectWidgets(scene, name, found);
    if (found.empty()) return false;
    ui::Widget* top = found.back();  // drawn last = on top
    Size s = top->getContentSize();
    out = top->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
    return true;
}

int runScript(std::istream& in, const std::string& name, ScriptHost& host, std::ostream& out, std::ostream& err) {
    Engine& engine = host.engine();
    auto step = [&](long n) {
        for (long i = 0; i < n && !engine.isEnded(); ++i) {
            engine.step(kFrame);
            host.afterFrame();
        }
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
        switch (cmd->kind) {
            case ScriptCommand::Wait: step(static_cast<long>(std::ceil(cmd->seconds * 60.0 - 1e-6))); break;
            case ScriptCommand::Frames: step(cmd->frames); break;
            case ScriptCommand::Tap:
                engine.queueTouchBegan(0, cmd->point);
                engine.queueTouchEnded(0, cmd->point);
                step(1);
                break;
            case ScriptCommand::Cell: {
                Vec2 p;
                if (!host.cellCenter(cmd->row, cmd->col, p, error)) return fail(error);
                engine.queueTouchBegan(0, p);
                engine.queueTouchEnded(0, p);
                step(1);
                break;
            }
            case ScriptCommand::Press: {
                Vec2 p;
                if (!findPressPoint(engine, cmd->text, p)) return fail("no visible widget named '" + cmd->text + "'");
                engine.queueTouchBegan(0, p);
                engine.queueTouchEnded(0, p);
                step(1);
                break;
            }
            case ScriptCommand::Key:
                engine.queueKeyPressed(cmd->key);
                engine.queueKeyReleased(cmd->key);
                step(1);
                break;
            case ScriptCommand::Background: engine.enterBackground(); break;
            case ScriptCommand::Foreground: engine.enterForeground(); break;
            case ScriptCommand::Quit:
                host.quit();
                step(1);
                return 0;
            case ScriptCommand::State: out << host.stateLine() << std::endl; break;
            case ScriptCommand::Screenshot:
                if (!host.screenshot(cmd->text, error)) return fail(error);
                break;
        }
    }
    return 0;
}

}  // namespace gf::desktop
