// The automation script language: parsing, errors with their line, and what commands do.
#include <gtest/gtest.h>

#include <sstream>

#include "runner/Script.h"
#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"
#include "tests/support/Harness.h"

using namespace gf;
using namespace gf::desktop;

namespace {

// Checks the automation script language at three levels: single lines through parseScriptLine,
// whole scripts through runScript against a FakeHost, and the lookup of a named widget through
// findPressPoint. Each run test starts a scene in a Harness engine, feeds the script in as a
// string stream and looks at the return code, and where it matters at the exact output and error
// text. In these runs 0 stands for a script that ran without a failing line and 3 for one that
// stopped at a command that failed. The script itself steps the engine, so expected frame numbers
// are sums of its waits.
TEST(ScriptParse, CommandsAndTheirErrors) {
    struct Case {
        const char* line;
        bool ok;
        bool command;
    };
    // The two flags differ only for blank and comment-only lines, which parse well but yield no
    // command. A new command needs a good row and rows for missing, extra and malformed arguments.
    const Case cases[] = {
        {"", true, false},           {"   # a comment", true, false}, {"wait 1.5", true, true},
        {"frames 10 # ten", true, true}, {"tap 320 568", true, true}, {"cell 0 11", true, true},
        {"press btnclassic", true, true}, {"key 6", true, true},   {"state", true, true},
        {"screenshot a.png", true, true}, {"wait", false, false},  {"wait -1", false, false},
        {"frames 1.5", false, false},  {"tap 3", false, false},    {"tap x 3", false, false},
        {"jump 3", false, false},      {"state now", false, false}, {"key", false, false},
        {"down 1.5 2", true, true},    {"move 1 2 3", true, true},  {"up 1 2 -1", false, false},
        {"cancel 1", false, false},    {"keydown 6", true, true},   {"keyup x", false, false},
        {"where btnno", true, true},   {"where", false, false},     {"cell 1 99999999999", false, false},
        {"where cell 0 11", true, true}, {"where cell 0 x", false, false}, {"where btnno cell", false, false},
        // A point beyond the range of the engine's floats (the fuzzer found it) would be infinite.
        {"up 12 1" "1111111111111111111111111111111111111111111120 1", false, false}, {"tap -1e300 0", false, false},
    };
    for (const auto& c : cases) {
        std::optional<ScriptCommand> cmd;
        std::string error;
        EXPECT_EQ(parseScriptLine(c.line, cmd, error), c.ok) << c.line;
        EXPECT_EQ(cmd.has_value(), c.command) << c.line;
        // A refused line has to explain itself, since the message is what runScript can show next
        // to the line number.
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.line;
        }
    }
}

// The least a script needs to run against. It holds only a reference, so the engine has to outlive
// it; the tests declare the Harness first for that reason.
struct FakeHost : ScriptHost {
    explicit FakeHost(Engine& e) : e_(e) {}
    Engine& engine() override { return e_; }
    // The column gives x and the row gives y, 10 units a cell: cell 2 3 is at (30, 20). There is
    // no upper limit, and a negative index sets the message and then yields false through the
    // comma operator.
    bool cellCenter(int row, int col, Vec2& out, std::string& error) override {
        if (row < 0 || col < 0) return error = "no such cell", false;
        out = {static_cast<float>(col * 10), static_cast<float>(row * 10)};
        return true;
    }
    // The frame count is the whole state, so a script's state command shows exactly how many
    // frames have run by then.
    std::string stateLine() override { return "{\"frame\":" + std::to_string(e_.getFrameCount()) + "}"; }
    bool screenshot(const std::string&, std::string& error) override { return error = "no renderer", false; }
    void quit() override { e_.end(); }
    Engine& e_;
};

TEST(ScriptRun, StepsTimeTapsWidgetsAndStopsAtTheFirstBadLine) {
    test::Harness h;
    Scene* scene = Scene::create();
    h.engine.runWithScene(scene);
    auto* button = ui::Button::create();
    button->setName("go");
    button->setContentSize({100, 50});
    button->setPosition(300, 300);
    int pressed = 0;
    // The comparison adds 0 or 1, so the begin of the touch is not counted as a press.
    button->addTouchEventListener([&](ui::Widget*, ui::TouchEventType t) { pressed += t == ui::TouchEventType::Ended; });
    scene->addChild(button);
    FakeHost host(h.engine);
    std::istringstream script("frames 2\nwait 1\nstate\npress go\npress nothing\nstate\n");
    std::ostringstream out, err;
    EXPECT_EQ(runScript(script, "t.script", host, out, err), 3);
    EXPECT_EQ(out.str(), "{\"frame\":62}\n");
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(err.str(), "t.script:5: no visible widget named 'nothing'\n");
}

TEST(ScriptRun, QueuedTouchesLandOnTheirFramesAndPressRefusesWhileScreensFade) {
    test::Harness h;
    Scene* scene = Scene::create();
    h.engine.runWithScene(scene);
    auto* button = ui::Button::create();
    button->setName("go");
    button->setContentSize({100, 50});
    button->setPosition(300, 300);
    // Holds the frame number of each release, so the test sees when the button acted as well as
    // how often.
    std::vector<std::uint64_t> endedAt;
    button->addTouchEventListener([&](ui::Widget*, ui::TouchEventType t) {
        if (t == ui::TouchEventType::Ended) endedAt.push_back(h.engine.getFrameCount());
    });
    scene->addChild(button);
    FakeHost host(h.engine);
    std::istringstream script(
        "where go\nwhere cell 2 3\n"
        "down 300 300\nframes 3\nup 300 300\nframes 1\n"  // held over three frames: acts on the fourth
        "state\n");
    std::ostringstream out, err;
    EXPECT_EQ(runScript(script, "t", host, out, err), 0) << err.str();
    // A widget's centre and its rectangle (centred on its position); a cell of a host that knows
    // only centres.
    EXPECT_EQ(out.str(),
              "{\"where\":\"go\",\"x\":300.0,\"y\":300.0,\"left\":250.0,\"bottom\":275.0,\"width\":100.0,\"height\":50.0}\n"
              "{\"where\":\"cell 2 3\",\"x\":30.0,\"y\":20.0,\"left\":30.0,\"bottom\":20.0,\"width\":0.0,\"height\":0.0}\n"
              "{\"frame\":4}\n");
    // The down comes before frame 1 and the up after frame 3, so the release is delivered on frame
    // 4. The two where commands step no frames, or this number would be higher.
    EXPECT_EQ(endedAt, std::vector<std::uint64_t>{4});

    Scene* next = Scene::create();
    next->addChild(ui::Button::create());
    h.engine.replaceScene(next, 0.5f);
    // The fade has to be under way before the script starts; the assertion below stops the test if
    // it is not.
    h.frames(1);
    ASSERT_TRUE(h.engine.isInTransition());
    // The incoming scene gets a button of the same name, so a missing widget cannot be the reason
    // for the refusal.
    auto* other = ui::Button::create();
    other->setName("go");
    next->addChild(other);
    std::istringstream fading("tap 1 1\npress go\n");
    std::ostringstream out2, err2;
    EXPECT_EQ(runScript(fading, "t", host, out2, err2), 3);
    EXPECT_EQ(err2.str(), "t:2: touches are off while the screens fade (wait first)\n");
}

TEST(ScriptPress, FindsTheTopmostVisibleWidgetOfThatName) {
    test::Harness h;
    Scene* scene = Scene::create();
    h.engine.runWithScene(scene);
    // All three buttons share one name, and the x of the point found (100, 200 or 300) tells which
    // one was chosen.
    auto button = [](Vec2 at) {
        auto* b = ui::Button::create();
        b->setName("btnno");
        b->setContentSize({40, 40});
        b->setPosition(at.x, at.y);
        return b;
    };
    Layer* menu = Layer::create();
    menu->addChild(button({100, 100}));
    Layer* dialog = Layer::create();
    dialog->addChild(button({200, 200}));
    Layer* below = Layer::create();
    below->addChild(button({300, 300}));
    scene->addChild(menu, 3);
    scene->addChild(dialog, 100);  // drawn above the menu, although added before `below`
    scene->addChild(below, 1);
    Vec2 p;
    ASSERT_TRUE(findPressPoint(h.engine, "btnno", p));
    EXPECT_EQ(p.x, 200);
    dialog->setVisible(false);  // a hidden dialog's buttons are not there to press
    ASSERT_TRUE(findPressPoint(h.engine, "btnno", p));
    // With the dialog hidden, the menu at order 3 wins over the layer at order 1, although that
    // layer was added last.
    EXPECT_EQ(p.x, 100);
    EXPECT_FALSE(findPressPoint(h.engine, "btnyes", p));
}

TEST(ScriptRun, QuitEndsTheGame) {
    test::Harness h;
    h.engine.runWithScene(Scene::create());
    FakeHost host(h.engine);
    std::istringstream script("quit\nframes 5\n");
    std::ostringstream out, err;
    // Ending the game is a success: the line after quit does not turn the result into an error.
    EXPECT_EQ(runScript(script, "-", host, out, err), 0);
    EXPECT_TRUE(h.engine.isEnded());
}

}  // namespace
