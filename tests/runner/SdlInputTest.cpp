// SDL's mouse, finger and key events as the game's touches and keys.
#include "runner/SdlInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Layer.h"
#include "engine/input/Touch.h"
#include "tests/support/Harness.h"

namespace gf::test {
namespace {

using desktop::SdlInput;

// Feeds hand-made SDL events to SdlInput and checks the touches and keys that reach listeners in a
// running scene. The builders fill in just the fields a test needs, and the fixture's send passes
// the events on and then runs one frame, after which the listeners' records in touches and keys
// are compared in order. Mouse positions go in as window units and finger positions as fractions
// of the window, both with y down; touches come out in design units with y up. A test that changes
// the frame size has to do so before it sends events or works out expected points.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// A motion event does not say here whether a button is held, so SdlInput has to remember the press
// itself.
SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions from 0 to 1 with y down: (0.25, 1.0) in a 384 × 512
// window is pixel (96, 512), on the bottom edge.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// One call of a touch listener, with its position in design units.
struct Seen {
    std::string what;
    int id;
    Vec2 at;
};

// A 384 × 512 window (the default), design canvas fixed in height: 1136 / 512 units a pixel.
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scene* scene = Scene::create();
        Layer* layer = Layer::create();
        scene->addChild(layer);
        auto l = TouchListener::create();
        // The comma records the touch first and then returns true for the listener's answer.
        l->onTouchBegan = [this](Touch& t) { return log("began", t), true; };
        l->onTouchMoved = [this](Touch& t) { log("moved", t); };
        l->onTouchEnded = [this](Touch& t) { log("ended", t); };
        l->onTouchCancelled = [this](Touch& t) { log("cancelled", t); };
        layer->addTouchListener(l);
        auto k = KeyListener::create();
        k->onKeyPressed = [this](int c) { keys.push_back(c); };
        // Releases are stored negated, so one list keeps presses and releases in their order: 6,
        // -6 is code 6 pressed and let go. This works only for codes other than 0.
        k->onKeyReleased = [this](int c) { keys.push_back(-c); };
        layer->addKeyListener(k);
        h.engine.runWithScene(scene);
        // One frame runs before a test sends anything, so the first event meets a scene that is
        // already running.
        h.frames(1);
    }
    // Copies the id and the position, because the listener is only lent the Touch by reference.
    void log(const char* what, const Touch& t) { touches.push_back({what, t.id, t.location}); }
    // Expects SdlInput to claim each event, including input it drops such as a right click. Events
    // that it leaves alone have to go to input.handle directly. All the events of one call fall
    // into the same frame.
    void send(std::initializer_list<SDL_Event> events) {
        for (const auto& e : events) EXPECT_TRUE(input.handle(e));
        h.frames(1);
    }
    // Asks the view as it is now, so the same pixel gives another point after setFrameSize.
    Vec2 design(float px, float py) const { return h.engine.getView().pixelToDesign({px, py}); }

    // Declared before input, which is built from its engine: members are constructed in this order
    // and destroyed in reverse.
    Harness h{{384, 512}};
    SdlInput input{h.engine};
    std::vector<Seen> touches;
    std::vector<int> keys;
};

void expectSeen(const std::vector<Seen>& seen, const std::vector<Seen>& want) {
    // A fatal assertion leaves only this helper, which is enough to keep the loop from reading
    // past the shorter list; the calling test goes on.
    ASSERT_EQ(seen.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(seen[i].what, want[i].what) << i;
        EXPECT_EQ(seen[i].id, want[i].id) << i;
        EXPECT_NEAR(seen[i].at.x, want[i].at.x, 0.01) << i;
        EXPECT_NEAR(seen[i].at.y, want[i].at.y, 0.01) << i;
    }
}

TEST_F(SdlInputTest, LeftButtonIsATouchInDesignUnitsWithYUp) {
    send({mouseMotion(10, 10),  // no button held: nothing
          mouseButton(SDL_MOUSEBUTTONDOWN, 192, 256), mouseMotion(96, 128), mouseButton(SDL_MOUSEBUTTONUP, 0, 512)});
    float k = 1136.0f / 512.0f;
    // One pixel is 2.21875 design units. Pixel (96, 128) is 512 - 128 = 384 pixels above the
    // bottom, which gives (213, 852), and pixel (0, 512) is the bottom-left corner, (0, 0).
    expectSeen(touches, {{"began", 0, {192 * k, 256 * k}}, {"moved", 0, {96 * k, 384 * k}}, {"ended", 0, {0, 0}}});
    EXPECT_FALSE(input.mouseDown());
}

TEST_F(SdlInputTest, OtherButtonsAndTheTouchScreensOwnMouseEventsAreIgnored) {
    // SDL also reports a finger as a mouse with the id SDL_TOUCH_MOUSEID. The finger events
    // already make that touch, so taking both would give two touches for one tap.
    send({mouseButton(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_RIGHT), mouseButton(SDL_MOUSEBUTTONUP, 50, 50, SDL_BUTTON_RIGHT),
          mouseButton(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
          mouseMotion(60, 60, SDL_TOUCH_MOUSEID), mouseButton(SDL_MOUSEBUTTONUP, 60, 60, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
          mouseButton(SDL_MOUSEBUTTONUP, 60, 60)});  // a release with no press
    EXPECT_TRUE(touches.empty());
}

// The mouse's touch has id 0 and fingers get the lowest free id from 1 up, whatever SDL's own
// number is. Finger 77 becomes 1 and finger 12 becomes 2; once 77 is lifted, finger 5 takes 1
// while 12 keeps 2 until its own release.
TEST_F(SdlInputTest, FingersAreSeparateTouchesFromNormalisedPositions) {
    send({finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f), finger(SDL_FINGERDOWN, 12, 0.25f, 1.0f)});
    EXPECT_EQ(input.fingersDown(), 2u);
    // Finger 99 is claimed as input but makes no touch, because no press gave it an id.
    send({finger(SDL_FINGERMOTION, 12, 0.0f, 0.75f), finger(SDL_FINGERUP, 77, 0.5f, 0.25f),
          finger(SDL_FINGERMOTION, 99, 0.1f, 0.1f)});  // a finger never seen going down
    // The first finger's id is free again for the next one.
    send({finger(SDL_FINGERDOWN, 5, 1.0f, 0.0f), finger(SDL_FINGERUP, 12, 0.0f, 0.75f), finger(SDL_FINGERUP, 5, 1.0f, 0.0f)});
    expectSeen(touches, {{"began", 1, design(192, 256)},
                         {"began", 2, design(96, 512)},
                         {"moved", 2, design(0, 384)},
                         {"ended", 1, design(192, 128)},
                         {"began", 1, design(384, 0)},
                         {"ended", 2, design(0, 384)},
                         {"ended", 1, design(384, 0)}});
    EXPECT_EQ(input.fingersDown(), 0u);
}

TEST_F(SdlInputTest, AResizedWindowShowsTheSameCanvasCentredAndTouchesFollowIt) {
    // The view is a live reference, while the policy and the canvas size are copies from before
    // the resize; the checks at the end compare the two.
    const View& view = h.engine.getView();
    const ResolutionPolicy policy = view.getResolutionPolicy();
    const Size canvas = view.getWinSize();  // 852 x 1136 for 384 x 512
    h.engine.getView().setFrameSize({768, 512});  // twice as wide: the canvas sits in the middle
    // The view takes the size in pixels and the input takes it in window units. Both have to be
    // told, or positions would be scaled by the old window.
    input.setWindowSize(768, 512);
    send({mouseButton(SDL_MOUSEBUTTONDOWN, 384, 256), mouseButton(SDL_MOUSEBUTTONUP, 384, 256),
          mouseButton(SDL_MOUSEBUTTONDOWN, 192, 512), mouseButton(SDL_MOUSEBUTTONUP, 192, 512)});
    const float k = 1136.0f / 512.0f;  // design units per pixel: the height still spans the frame
    // The canvas is 852 / 2.21875 = 384 pixels wide, which leaves 192 on each side of 768. Pixel x
    // 384 is therefore 192 pixels into the canvas, 426 units, half its width.
    expectSeen(touches, {{"began", 0, {canvas.width * 0.5f, 568}},
                         {"ended", 0, {canvas.width * 0.5f, 568}},
                         {"began", 0, {0, 0}},  // the canvas's bottom-left corner, 192 px in
                         {"ended", 0, {0, 0}}});
    // The view's scale is pixels per design unit, the inverse of k: 512 / 1136, about 0.45.
    EXPECT_NEAR(view.getScale(), 1 / k, 1e-5);
    EXPECT_EQ(view.getWinSize(), canvas);
    EXPECT_EQ(view.getResolutionPolicy(), policy);
}

TEST_F(SdlInputTest, WindowCoordinatesScaleToPixelsOnDenseScreens) {
    struct Seen {
    std::string what;
    int id;
    Vec2 at;
};

// A 384 × 512 window drawn with 768 × 1024 pixels: mouse positions are in window units.
    h.engine.getView().setFrameSize({768, 1024});
    input.setWindowSize(384, 512);
    // Each window unit is two pixels here, so window position (192, 128) has to land where pixel
    // (384, 256) does.
    send({mouseButton(SDL_MOUSEBUTTONDOWN, 192, 128), mouseButton(SDL_MOUSEBUTTONUP, 192, 128)});
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_NEAR(touches[0].at.x, design(384, 256).x, 0.01);
    EXPECT_NEAR(touches[0].at.y, design(384, 256).y, 0.01);
}

TEST_F(SdlInputTest, CancellingEndsEveryTouchInProgress) {
    send({mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f)});
    input.cancelAll();
    h.frames(1);
    // The releases arrive after the cancel and must add nothing: two begins and two cancels make
    // the four records checked below.
    send({mouseButton(SDL_MOUSEBUTTONUP, 10, 20), finger(SDL_FINGERUP, 3, 0.5f, 0.5f)});  // too late: gone
    ASSERT_EQ(touches.size(), 4u);
    EXPECT_EQ(touches[2].what, "cancelled");
    EXPECT_EQ(touches[3].what, "cancelled");
    EXPECT_FALSE(input.mouseDown());
    EXPECT_EQ(input.fingersDown(), 0u);
}

TEST_F(SdlInputTest, KeysMapToTheGamesCodes) {
    struct {
        SDL_Keycode sym;
        int code;
    } table[] = {
        // The phone's back button is the game's Escape; a keyboard's Escape is a key of its own.
        {SDLK_ESCAPE, KeyCode::EscapeKey}, {SDLK_AC_BACK, KeyCode::Escape}, {SDLK_BACKSPACE, KeyCode::Backspace},
        {SDLK_RETURN, KeyCode::Enter},  {SDLK_KP_ENTER, KeyCode::Enter}, {SDLK_SPACE, KeyCode::Space},
        {SDLK_F11, KeyCode::F11},       {SDLK_LEFT, KeyCode::Left},      {SDLK_RIGHT, KeyCode::Right},
        {SDLK_UP, KeyCode::Up},         {SDLK_DOWN, KeyCode::Down},      {SDLK_a, KeyCode::letter('a')},
        {SDLK_z, KeyCode::letter('z')}, {SDLK_0, KeyCode::digit(0)},     {SDLK_KP_9, KeyCode::digit(9)},
        {SDLK_KP_0, KeyCode::digit(0)}, {SDLK_TAB, KeyCode::Tab},        {SDLK_LSHIFT, KeyCode::Shift},
        {SDLK_RCTRL, KeyCode::Ctrl},    {SDLK_F1, KeyCode::F1},          {SDLK_F2, KeyCode::None},
    };
    // The key's name is printed with a failure, as the row number alone would not tell which
    // mapping broke.
    for (const auto& row : table) EXPECT_EQ(SdlInput::keyCode(row.sym), row.code) << SDL_GetKeyName(row.sym);
    // These two are pinned as plain numbers, so that renumbering the constants fails here even
    // though the table above would still agree.
    EXPECT_EQ(KeyCode::Escape, 6);
    EXPECT_EQ(KeyCode::Backspace, 7);
    send({key(SDL_KEYDOWN, SDLK_AC_BACK), key(SDL_KEYDOWN, SDLK_AC_BACK, true), key(SDL_KEYUP, SDLK_AC_BACK),
          key(SDL_KEYDOWN, SDLK_F2), key(SDL_KEYUP, SDLK_F2), key(SDL_KEYDOWN, SDLK_BACKSPACE), key(SDL_KEYUP, SDLK_BACKSPACE)});
    EXPECT_EQ(keys, (std::vector<int>{6, -6, 7, -7}));  // held-key repeats and unmapped keys are dropped
    // A held arrow repeats, as a release and a press, so that the board's cursor runs on.
    keys.clear();
    send({key(SDL_KEYDOWN, SDLK_LEFT), key(SDL_KEYDOWN, SDLK_LEFT, true), key(SDL_KEYUP, SDLK_LEFT)});
    // The repeat turns into a release and a new press, so three SDL events give four records and
    // presses and releases stay paired.
    EXPECT_EQ(keys, (std::vector<int>{KeyCode::Left, -KeyCode::Left, KeyCode::Left, -KeyCode::Left}));
}

TEST_F(SdlInputTest, NonInputEventsAreLeftToTheLoop) {
    // Sent straight to handle, since send expects each event to be claimed. The false result tells
    // the caller that the event is still its own to deal with.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    EXPECT_FALSE(input.handle(e));
    e.type = SDL_QUIT;
    EXPECT_FALSE(input.handle(e));
}

}  // namespace
}  // namespace gf::test
