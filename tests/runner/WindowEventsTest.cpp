// The window's events as the app's life cycle: minimised is the background, restored the
// foreground, closing is the background and then the end, once each.
#include "runner/WindowEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/SdlInput.h"
#include "engine/core/Layer.h"
#include "engine/input/Touch.h"
#include "tests/support/Harness.h"

namespace gf::test {
namespace {

using desktop::SdlInput;
using desktop::WindowEvents;
using Outcome = WindowEvents::Outcome;

// Drives WindowEvents with hand-made SDL events and checks three things: the Outcome it returns to
// the caller, the calls the application's delegate gets, and what passes through to the game as
// touches and keys. The fixture launches the engine with a RecordingDelegate, starts a scene that
// counts cancelled touches and records key presses, and gives WindowEvents the engine and an
// SdlInput. The delegate's list keeps its order, so a repeated or missing life-cycle call shows as
// a difference. Returning Outcome::Quit and ending the engine are separate steps, the second made
// by quit.
class RecordingDelegate : public ApplicationDelegate {
public:
    bool applicationDidFinishLaunching() override { return calls.push_back("launch"), true; }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
    std::vector<std::string> calls;
};

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// The modifiers stay zero, so a test of a key combination has to set keysym.mod on the event it
// gets back.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

class WindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.engine.launch(&delegate);
        Scene* scene = Scene::create();
        auto l = TouchListener::create();
        l->onTouchBegan = [](Touch&) { return true; };
        l->onTouchCancelled = [this](Touch&) { ++cancelled; };
        scene->addTouchListener(l);
        auto k = KeyListener::create();
        k->onKeyPressed = [this](int code) { keys.push_back(code); };
        scene->addKeyListener(k);
        h.engine.runWithScene(scene);
        h.frames(1);
        // Drops the calls made while starting up, so each test's list holds only what its own
        // events caused.
        delegate.calls.clear();
    }

    Harness h{{384, 512}};
    RecordingDelegate delegate;
    SdlInput input{h.engine};
    // Built from the engine and the input, so it has to stay below both of them.
    WindowEvents events{h.engine, input};
    int cancelled = 0;
    std::vector<int> keys;
};

TEST_F(WindowEventsTest, MinimisingAndRestoringAreBackgroundAndForegroundOnce) {
    EXPECT_EQ(events.handle(windowEvent(SDL_WINDOWEVENT_RESTORED)), Outcome::None);  // not away: nothing
    events.handle(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    events.handle(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(events.inBackground());
    events.handle(windowEvent(SDL_WINDOWEVENT_RESTORED));
    // SHOWN arrives when the app is already back and must not bring a second foreground call.
    events.handle(windowEvent(SDL_WINDOWEVENT_SHOWN));
    EXPECT_FALSE(events.inBackground());
    events.handle(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    // Maximising a minimised window also counts as coming back, without a RESTORED event.
    events.handle(windowEvent(SDL_WINDOWEVENT_MAXIMIZED));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"background", "foreground", "background", "foreground"}));
}

TEST_F(WindowEventsTest, MinimisingCancelsATouchInProgress) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 100;
    events.handle(down);
    // The press has to reach the listener before the window goes away; otherwise there would be no
    // begun touch to cancel.
    h.frames(1);
    events.handle(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    events.handle(windowEvent(SDL_WINDOWEVENT_RESTORED));
    // The cancellation is looked for after one more frame, in which the listener can hear of it.
    h.frames(1);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(input.mouseDown());
}

TEST_F(WindowEventsTest, ClosingGoesToTheBackgroundThenEndsOnce) {
    EXPECT_EQ(events.handle(windowEvent(SDL_WINDOWEVENT_CLOSE)), Outcome::Quit);
    SDL_Event q{};
    q.type = SDL_QUIT;
    // SDL sends SDL_QUIT as well when the last window is closed, so one click on the close button
    // can ask twice. Both ask for Quit, and the delegate must still hear of the background once.
    EXPECT_EQ(events.handle(q), Outcome::Quit);
    events.quit();
    events.quit();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"background"}));
    EXPECT_TRUE(h.engine.isEnded());
    // Ending also lets go of the running scene.
    EXPECT_EQ(h.engine.getRunningScene(), nullptr);
}

TEST_F(WindowEventsTest, ClosingAMinimisedWindowDoesNotGoToTheBackgroundTwice) {
    events.handle(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    // The minimise has already made the background call, so quit goes straight on to the end.
    events.quit();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"background"}));
    EXPECT_TRUE(h.engine.isEnded());
}

TEST_F(WindowEventsTest, F11IsTheWindowsOwnKeyAndOtherKeysGoToTheGame) {
    EXPECT_EQ(events.handle(keyEvent(SDL_KEYDOWN, SDLK_F11)), Outcome::ToggleFullscreen);
    EXPECT_EQ(events.handle(keyEvent(SDL_KEYDOWN, SDLK_F11, true)), Outcome::None);  // held: once
    EXPECT_EQ(events.handle(keyEvent(SDL_KEYUP, SDLK_F11)), Outcome::None);
    EXPECT_EQ(events.handle(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE)), Outcome::None);
    h.frames(1);
    // F11 was pressed, repeated and released before Escape, yet Escape is alone in the list: F11
    // never reaches the game's listeners.
    EXPECT_EQ(keys, (std::vector<int>{KeyCode::EscapeKey}));
    // Ctrl+Q quits as closing the window does; a Q alone is the game's.
    SDL_Event ctrlQ = keyEvent(SDL_KEYDOWN, SDLK_q);
    // Control is read from the event's own modifiers, so no separate press of the Ctrl key has to
    // come first.
    ctrlQ.key.keysym.mod = KMOD_LCTRL;
    EXPECT_EQ(events.handle(ctrlQ), Outcome::Quit);
    EXPECT_EQ(events.handle(keyEvent(SDL_KEYDOWN, SDLK_q)), Outcome::None);
}

TEST_F(WindowEventsTest, ResizingAndExposingAskForANewFrame) {
    h.frames(1);
    // The flag is shared by all nodes and stays set until cleared. It is cleared before each
    // event, or the resize's mark would make the check after EXPOSED pass by itself.
    Node::clearSceneChanged();
    EXPECT_EQ(events.handle(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED)), Outcome::Resized);
    EXPECT_TRUE(Node::sceneChanged());
    Node::clearSceneChanged();
    // An exposed window needs nothing from the caller, hence None, but the scene is still marked
    // as changed so that an unmoving picture is drawn again.
    EXPECT_EQ(events.handle(windowEvent(SDL_WINDOWEVENT_EXPOSED)), Outcome::None);
    EXPECT_TRUE(Node::sceneChanged());
}

}  // namespace
}  // namespace gf::test
