// Records a session as an automation script that replays it frame for frame: every input event
// the engine is given, at the frame that delivers it, and the app going to the background and
// coming back. Replayed with `--headless --script` on the same seed, date, frame size and
// starting settings, the game goes through the same states.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Services.h"
#include "engine/core/Types.h"

namespace gf::desktop {

struct RecordingHeader {
    std::uint32_t seed = 0;
    LocalDate date;
    Size frame;              // the frame in pixels the game was launched with
    std::string script;      // the file the recording goes to (named in the replay line)
    std::string startStore;  // a copy of the settings as the session began ("" when none was made)
};

// Writes script lines to `out` as the session goes; every line is flushed, so a session that
// ends badly still leaves the script up to its last frame.
//
// Timing: events queued between two frames are delivered by the next frame. A touch that begins
// and ends before the same frame becomes `tap X Y`, a key pressed and released before the same
// frame `key CODE`; these step that frame themselves. Anything else (a touch held over frames,
// drags, several touches, cancelled touches) is written as `down`/`move`/`up`/`cancel` and
// `keydown`/`keyup` lines, which only queue, followed by the frames that deliver them. Points are
// design units written with enough digits to read back to the same float.
class Recorder {
public:
    explicit Recorder(std::ostream& out) : out_(out) {}

    // The header: what the session was played with, and the command that replays it.
    void begin(const RecordingHeader& header);
    // Hooks the engine's input and frames. Detach (or destroy the recorder) before the engine goes.
    void attach(Engine& engine);
    void detach();

    // What the session does; attach() feeds the first two from the engine.
    void input(const Engine::InputEvent& ev);
    void frame();
    void background();
    void foreground();
    // A comment line (what the replay cannot reproduce, such as a resized window).
    void note(const std::string& text);
    // The trailing frames, then `finalState` as a comment (the replay's `state` at its end must
    // match it).
    void end(const std::string& finalState);

    bool failed() const;
    std::uint64_t framesRecorded() const { return frames_; }

    // A number as the script writes it: short, and read back to the same float.
    static std::string number(float v);

private:
    void writeIdle();
    void flushRaw();
    void line(const std::string& text);

    std::ostream& out_;
    Engine* engine_ = nullptr;
    std::vector<Engine::InputEvent> pending_;  // queued since the last frame
    std::uint64_t idle_ = 0;                   // frames stepped and not yet written
    std::uint64_t frames_ = 0;
    bool ended_ = false;
};

// Quotes a word for a POSIX shell when it needs it (the replay line of the header).
std::string shellWord(const std::string& word);

}  // namespace gf::desktop
