// The engine: application life cycle, the frame step, the running scene and its replacement.
#pragma once

#include <deque>
#include <set>
#include <functional>

#include "engine/core/Layer.h"
#include "engine/core/View.h"
#include "engine/input/InputDispatcher.h"

namespace gf {

class Audio;
class SettingsStore;
class Renderer;

// What the game implements to take part in the application's life.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

// One engine per process (tests make and drop one per test). Nothing here reads the wall clock:
// the host calls `step(dt)` with the frame time.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // The live engine, or null.
    static Engine* get();

    // --- services the host plugs in (not owned) ---
    void setAudio(Audio* audio) { audio_ = audio; }
    Audio* getAudio() const { return audio_; }
    void setSettingsStore(SettingsStore* store) { store_ = store; }
    SettingsStore* getSettingsStore() const { return store_; }
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* getRenderer() const { return renderer_; }

    // --- life cycle ---
    bool launch(ApplicationDelegate* delegate);
    void enterBackground();
    void enterForeground();
    ApplicationDelegate* getDelegate() const { return delegate_; }

    // --- the view ---
    View& getView() { return view_; }
    const View& getView() const { return view_; }
    Size getWinSize() const { return view_.getWinSize(); }
    Size getVisibleSize() const { return view_.getVisibleSize(); }
    Vec2 getVisibleOrigin() const { return view_.getVisibleOrigin(); }
    // Called at the start of the first step after the canvas changed (a window resized, a phone
    // turned): the game lays its screens out again there.
    void setCanvasListener(std::function<void()> f) { canvasListener_ = std::move(f); }
    // Lays the screens out now when the canvas changed since they were last laid out, rather
    // than at the next step (a caller that places points on the new canvas before it steps).
    void followCanvas();
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }

    // --- frames ---
    // One frame: queued input, actions, per-frame updates, a pending scene change, the fade,
    // drawing (when a renderer is set and something changed), then the autorelease pool.
    void step(float dt);
    // How many seconds of steps may pass before anything shown changes or any callback runs,
    // with no input arriving: the window's loop sleeps through them and steps them on waking.
    // 0 when the next step may change something (queued input, a fade, a pending scene, an
    // animation or a per-frame update at work).
    double quietFor() const;
    // Stopping the frame loop freezes updates, actions and drawing until it is started again.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    std::uint64_t getFrameCount() const { return frames_; }
    double getTime() const { return time_; }  // game seconds stepped so far

    // --- scenes ---
    void runWithScene(Scene* scene);
    // Applied at the end of the current frame's updates (or in the next frame when called
    // between frames). With `fadeSeconds` > 0 the old scene dims to black and the new one rises.
    void replaceScene(Scene* scene, float fadeSeconds = 0);
    // The scene being shown (during a fade, the one being faded in).
    Scene* getRunningScene() const { return running_.get(); }
    bool isInTransition() const { return transition_.active; }
    // Ends the application: the scenes are torn down at the next frame.
    void end() { endRequested_ = true; }
    bool isEnded() const { return ended_; }

    // --- input, queued and delivered at the start of the next frame; points in design units ---
    void queueTouchBegan(int id, Vec2 point);
    void queueTouchMoved(int id, Vec2 point);
    void queueTouchEnded(int id, Vec2 point);
    void queueTouchCancelled(int id, Vec2 point);
    void queueKeyPressed(int keyCode);
    void queueKeyReleased(int keyCode);
    InputDispatcher& getInputDispatcher() { return input_; }
    // Whether a key is held down: pressed and not released yet, as the delivered input says
    // (for the modifier keys: Ctrl+Z is Z pressed while Ctrl is down).
    bool isKeyDown(int keyCode) const { return heldKeys_.count(keyCode) != 0; }
    // Whether the player is using the keys: true from a key press until the next touch (the
    // game shows its keyboard cursor and focus only then).
    bool isKeyboardActive() const { return keyboardActive_; }
    // Less motion on the screen (the player's setting or the system's): a layout animation that
    // moves, scales or turns its widgets shows them in place at once and fades them in instead,
    // and the game leaves out its shakes and flying numbers.
    void setReducedMotion(bool on) { reducedMotion_ = on; }
    bool reducedMotion() const { return reducedMotion_; }
    // One queued input event: a touch (id, point) or a key (its code in `id`).
    struct InputEvent {
        enum Kind { Began, Moved, Ended, Cancelled, KeyDown, KeyUp } kind;
        int id;
        Vec2 point;
    };
    // Sees every input event as it is queued, in order (the session recorder hooks in here).
    void setInputObserver(std::function<void(const InputEvent&)> f) { inputObserver_ = std::move(f); }
    // Called after every frame (the automation driver and the desktop loop hook in here).
    void setAfterFrame(std::function<void()> f) { afterFrame_ = std::move(f); }

    // Draws the current frame now (regardless of changes), for screenshots.
    void drawFrame();

    // A node drawn over every scene and over a fade, living across scene changes (a notice the
    // game shows whatever screen is up). Its updates and timers run as a running scene's do; it
    // takes no touches. The engine holds it; null removes it.
    void setNotificationNode(Node* node);
    Node* getNotificationNode() const { return notification_.get(); }

private:
    struct Transition {
        bool active = false;
        Ref<Scene> from;
        float duration = 0;
        double elapsed = 0;
    };
    void queueInput(const InputEvent& ev);
    void deliverInput();
    void applyPendingScene();
    void finishTransition();
    void teardown();

    View view_;
    Audio* audio_ = nullptr;
    SettingsStore* store_ = nullptr;
    Renderer* renderer_ = nullptr;
    ApplicationDelegate* delegate_ = nullptr;

    Ref<Scene> running_;
    Ref<Node> notification_;
    Ref<Scene> pending_;
    float pendingFade_ = 0;
    bool hasPending_ = false;
    Transition transition_;

    std::deque<InputEvent> queue_;
    std::set<int> heldKeys_;
    bool keyboardActive_ = false;
    bool reducedMotion_ = false;
    InputDispatcher input_;
    std::function<void()> afterFrame_;
    std::function<void()> canvasListener_;
    std::uint64_t canvasSeen_ = 0;
    std::function<void(const InputEvent&)> inputObserver_;

    double interval_ = 1.0 / 60.0;
    bool animating_ = true;
    bool endRequested_ = false;
    bool ended_ = false;
    std::uint64_t frames_ = 0;
    double time_ = 0;
};

}  // namespace gf
