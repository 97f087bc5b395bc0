// SDL events to the engine's input queue.
#include "runner/SdlInput.h"

#include "engine/core/Engine.h"
#include "engine/core/Services.h"
#include "engine/input/Touch.h"

namespace gf::desktop {

// Turns SDL input events into touches and key changes queued on the engine. The event handler
// converts a mouse position from window units to frame pixels, or a finger position from a
// fraction of the frame, and the view then maps it to design units. The button, fingers and keys
// now down are remembered, so later events can be matched to the press that began them. The
// cancelling method uses the same record to close whatever is still open.
int SdlInput::keyCode(SDL_Keycode key) {
    // Ranges map by offset, which needs both sides to run in the same unbroken order: SDLK_c is
    // two past SDLK_a and gives LetterA + 2.
    if (key >= SDLK_a && key <= SDLK_z) return KeyCode::LetterA + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return KeyCode::Digit0 + (key - SDLK_0);
    // SDL places the keypad's 0 after its 9, so this range starts at 1 and the zero has its own
    // case below. Keypad 5 gives Digit0 + 1 + 4.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return KeyCode::Digit0 + 1 + (key - SDLK_KP_1);
    switch (key) {
        // A keyboard's Escape is a key of its own; the phone's back button is the game's Escape.
        case SDLK_ESCAPE: return KeyCode::EscapeKey;
        case SDLK_AC_BACK: return KeyCode::Escape;
        case SDLK_KP_0: return KeyCode::Digit0;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return KeyCode::Shift;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return KeyCode::Ctrl;
        case SDLK_F1: return KeyCode::F1;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Enter;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_F11: return KeyCode::F11;
        case SDLK_LEFT: return KeyCode::Left;
        case SDLK_RIGHT: return KeyCode::Right;
        case SDLK_UP: return KeyCode::Up;
        case SDLK_DOWN: return KeyCode::Down;
        default: return KeyCode::None;
    }
}

void SdlInput::connectClipboard(bool on) {
    if (!on) {
        Clipboard::setBackend(nullptr, nullptr);
        return;
    }
    Clipboard::setBackend([](const std::string& text) { SDL_SetClipboardText(text.c_str()); },
                          [] {
                              std::string text;
                              // SDL hands over a string the caller must release with SDL_free, so
                              // it is copied first. A null result leaves the text empty.
                              if (char* t = SDL_GetClipboardText()) {
                                  text = t;
                                  SDL_free(t);
                              }
                              return text;
                          });
}

Vec2 SdlInput::windowToDesign(float x, float y) const {
    const View& view = engine_.getView();
    Size frame = view.getFrameSize();
    // Each axis has its own factor, and a size not yet set (0) gives 1 instead of dividing by
    // zero. With a window 800 wide and a frame of 1600 the factor is 2, so x = 100 becomes pixel
    // 200.
    float sx = windowW_ > 0 ? frame.width / static_cast<float>(windowW_) : 1.0f;
    float sy = windowH_ > 0 ? frame.height / static_cast<float>(windowH_) : 1.0f;
    return view.pixelToDesign({x * sx, y * sy});
}

Vec2 SdlInput::fingerToDesign(float nx, float ny) const {
    const View& view = engine_.getView();
    Size frame = view.getFrameSize();
    // SDL reports fingers as fractions from 0 to 1, so the window's size plays no part: 0.25
    // across a frame of 1600 is pixel 400.
    return view.pixelToDesign({nx * frame.width, ny * frame.height});
}

int SdlInput::fingerId(SDL_FingerID finger, bool create) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    // Only a finger going down may create an id; motion and release of an unknown finger get -1
    // and are dropped by the caller.
    if (!create) return -1;
    // The search starts just above the mouse's id and reuses gaps: with ids 1 and 2 held and 1
    // lifted, the next finger gets 1 again.
    int id = kMouseTouch + 1;
    while (fingerPoints_.count(id)) ++id;
    fingers_[finger] = id;
    // The entry marks the id as taken at once; the caller then stores the real point.
    fingerPoints_[id] = {};
    return id;
}

// True means the event was of an input kind, even if it was ignored and nothing was queued.
bool SdlInput::handle(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touch screens also send mouse events of their own making; the fingers already count.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return true;
            if (mouseDown_) return true;
            mouseDown_ = true;
            lastMouse_ = windowToDesign(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
            engine_.queueTouchBegan(kMouseTouch, lastMouse_);
            return true;
        case SDL_MOUSEMOTION:
            // Motion counts only while the left button is down; plain hovering is no touch.
            if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return true;
            lastMouse_ = windowToDesign(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
            engine_.queueTouchMoved(kMouseTouch, lastMouse_);
            return true;
        case SDL_MOUSEBUTTONUP:
            // A release whose press was already cancelled finds mouseDown_ false and is dropped,
            // so a touch does not end after its cancellation.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || !mouseDown_) return true;
            mouseDown_ = false;
            lastMouse_ = windowToDesign(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
            engine_.queueTouchEnded(kMouseTouch, lastMouse_);
            return true;
        case SDL_FINGERDOWN: {
            int id = fingerId(ev.tfinger.fingerId, true);
            Vec2 p = fingerToDesign(ev.tfinger.x, ev.tfinger.y);
            fingerPoints_[id] = p;
            engine_.queueTouchBegan(id, p);
            return true;
        }
        case SDL_FINGERMOTION: {
            int id = fingerId(ev.tfinger.fingerId, false);
            if (id < 0) return true;
            Vec2 p = fingerToDesign(ev.tfinger.x, ev.tfinger.y);
            fingerPoints_[id] = p;
            engine_.queueTouchMoved(id, p);
            return true;
        }
        case SDL_FINGERUP: {
            int id = fingerId(ev.tfinger.fingerId, false);
            if (id < 0) return true;
            Vec2 p = fingerToDesign(ev.tfinger.x, ev.tfinger.y);
            // Both maps must lose the finger together: an entry left in fingerPoints_ would keep
            // the id taken and be cancelled again later.
            fingers_.erase(ev.tfinger.fingerId);
            fingerPoints_.erase(id);
            engine_.queueTouchEnded(id, p);
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int code = keyCode(ev.key.keysym.sym);
            if (code == KeyCode::None) return true;
            // A held arrow repeats (the board's cursor runs on); no other key does.
            if (ev.key.repeat) {
                if (code == KeyCode::Left || code == KeyCode::Right || code == KeyCode::Up || code == KeyCode::Down) {
                    // The repeat is queued as a release and a new press, so the engine gets a full
                    // key stroke each time. keysDown_ stays as it is because the key is still
                    // held.
                    engine_.queueKeyReleased(code);
                    engine_.queueKeyPressed(code);
                }
                return true;
            }
            if (ev.type == SDL_KEYDOWN) {
                keysDown_.insert(code);
                engine_.queueKeyPressed(code);
            } else {
                keysDown_.erase(code);
                engine_.queueKeyReleased(code);
            }
            return true;
        }
        default: return false;
    }
}

void SdlInput::cancelAll() {
    // Keys held as the window loses the keyboard are let go (no Ctrl stays down behind its back).
    for (int code : keysDown_) engine_.queueKeyReleased(code);
    keysDown_.clear();
    // SDL supplies no position here, so the cancellation uses the last point recorded, and the
    // flag is cleared only after it was tested.
    if (mouseDown_) engine_.queueTouchCancelled(kMouseTouch, lastMouse_);
    mouseDown_ = false;
    for (const auto& [id, p] : fingerPoints_) engine_.queueTouchCancelled(id, p);
    fingers_.clear();
    fingerPoints_.clear();
}

}  // namespace gf::desktop
