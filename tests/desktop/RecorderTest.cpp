// The session recorder: what it writes for each kind of input, and that the script it writes
// gives the game the same events at the same frames when it is run.
#include <gtest/gtest.h>

#include <sstream>

#include "desktop/Recorder.h"
#include "runner/Script.h"
#include "engine/core/Layer.h"
#include "tests/support/Harness.h"

using namespace gf;
using namespace gf::desktop;

namespace {

// Goes to the background the way the game's delegate does: the frame loop stops.
struct PausingDelegate : ApplicationDelegate {
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { Engine::get()->stopAnimation(); }
    void applicationWillEnterForeground() override { Engine::get()->startAnimation(); }
};

// A scene that writes down every touch and key it is given, with the frame that delivered it.
struct Witness {
    explicit Witness(test::Harness& h) : h(h) {
        h.engine.launch(&delegate);
        Scene* scene = Scene::create();
        Layer* layer = Layer::create();
        scene->addChild(layer);
        auto touches = TouchListener::create();
        auto note = [this](const char* what, const Touch& t) {
            std::ostringstream s;
            s << this->h.engine.getFrameCount() << " " << what << " " << t.id << " " << t.location.x << " " << t.location.y;
            log.push_back(s.str());
        };
        touches->onTouchBegan = [note](Touch& t) { return note("began", t), true; };
        touches->onTouchMoved = [note](Touch& t) { note("moved", t); };
        touches->onTouchEnded = [note](Touch& t) { note("ended", t); };
        touches->onTouchCancelled = [note](Touch& t) { note("cancelled", t); };
        layer->addTouchListener(touches);
        auto keys = KeyListener::create();
        keys->onKeyPressed = [this](int k) { log.push_back(std::to_string(this->h.engine.getFrameCount()) + " key down " + std::to_string(k)); };
        keys->onKeyReleased = [this](int k) { log.push_back(std::to_string(this->h.engine.getFrameCount()) + " key up " + std::to_string(k)); };
        layer->addKeyListener(keys);
        h.engine.runWithScene(scene);
    }
    test::Harness& h;
    PausingDelegate delegate;
    std::vector<std::string> log;
};

struct PlainHost : ScriptHost {
    explicit PlainHost(Engine& e) : e_(e) {}
    Engine& engine() override { return e_; }
    bool cellCenter(int, int, Vec2&, std::string& error) override { return error = "no board", false; }
    std::string stateLine() override { return "frame " + std::to_string(e_.getFrameCount()); }
    bool screenshot(const std::string&, std::string& error) override { return error = "no renderer", false; }
    void quit() override { e_.end(); }
    Engine& e_;
};

TEST(Recorder, TheScriptItWritesDeliversEveryEventAtItsFrame) {
    std::ostringstream script;
    std::vector<std::string> played;
    {
        test::Harness h;
        Witness w(h);
        Recorder rec(script);
        rec.begin({123, {2026, 12, 23}, {384, 512}, "session.script", "session.script.store.db"});
        rec.attach(h.engine);
        Engine& e = h.engine;
        const Vec2 p{100.3f, 200.7f};  // not a round number: it must come back as the same float
        h.frames(3);
        e.queueTouchBegan(0, p);  // a click within one frame
        e.queueTouchEnded(0, p);
        h.frames(2);
        e.queueTouchBegan(0, {10, 10});  // a drag over frames
        h.frames(1);
        e.queueTouchMoved(0, {20.25f, 20});
        h.frames(2);
        e.queueTouchEnded(0, {30, 30.5f});
        h.frames(1);
        e.queueKeyPressed(6);  // a key tapped within one frame
        e.queueKeyReleased(6);
        h.frames(1);
        e.queueKeyPressed(7);  // a key held over a frame
        h.frames(1);
        e.queueKeyReleased(7);
        h.frames(1);
        e.queueTouchBegan(1, {5, 5});  // two fingers, the first still down when the app leaves
        e.queueTouchBegan(2, {6, 6});
        h.frames(1);
        e.queueTouchEnded(2, {6, 6});
        e.queueTouchCancelled(1, {5, 5});
        rec.background();
        e.enterBackground();
        rec.foreground();
        e.enterForeground();
        h.frames(4);
        rec.end("the end");
        rec.detach();
        played = w.log;
        EXPECT_EQ(rec.framesRecorded(), 17u);
    }
    const std::string text = script.str();
    for (const char* line : {"# replay: glimmerfold --headless --seed 123 --date 2026-12-23 --size 384x512 --store COPY.db "
                             "--script session.script\n",
                             "#   cp session.script.store.db COPY.db\n", "frames 3  # 0.05 s\ntap 100.3 200.7\n",
                             "down 10 10\nframes 1", "move 20.25 20\n", "key 6\n", "keydown 7\n", "down 5 5 1\ndown 6 6 2\n",
                             "cancel 5 5 1\nbackground\nforeground\nframes 4", "# final state: the end\n"})
        EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << text;

    ASSERT_EQ(played.size(), 13u);
    test::Harness h;
    Witness w(h);
    PlainHost host(h.engine);
    std::istringstream in(text);
    std::ostringstream out, err;
    EXPECT_EQ(runScript(in, "session.script", host, out, err), 0) << err.str();
    EXPECT_EQ(w.log, played);
    EXPECT_EQ(h.engine.getFrameCount(), 17u);
}

TEST(Recorder, NumbersReadBackToTheSameFloat) {
    for (float v : {0.0f, 1.0f, -3.5f, 100.3f, 1135.99988f, 236.71875f, 1.0f / 3.0f, 567.123456f}) {
        std::string s = Recorder::number(v);
        EXPECT_EQ(static_cast<float>(std::strtod(s.c_str(), nullptr)), v) << s;
        EXPECT_LE(s.size(), 12u) << s;
    }
}

TEST(Recorder, ReplayLineQuotesPathsForTheShell) {
    EXPECT_EQ(shellWord("/tmp/a.script"), "/tmp/a.script");
    EXPECT_EQ(shellWord("my session's.script"), "'my session'\\''s.script'");
    EXPECT_EQ(shellWord(""), "''");
}

}  // namespace
