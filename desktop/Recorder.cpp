// The session recorder.
#include "desktop/Recorder.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace gf::desktop {

std::string Recorder::number(float v) {
    // The shortest of 6 to 9 significant digits that reads back to the same float.
    char buf[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        if (static_cast<float>(std::strtod(buf, nullptr)) == v) break;  // as the script reads it
    }
    return buf;
}

std::string shellWord(const std::string& word) {
    bool plain = !word.empty();
    for (char c : word)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+' ||
              c == ':' || c == ','))
            plain = false;
    if (plain) return word;
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void Recorder::line(const std::string& text) { out_ << text << '\n' << std::flush; }

bool Recorder::failed() const { return !out_; }

void Recorder::begin(const RecordingHeader& h) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", h.date.year, h.date.month, h.date.day);
    std::string size = std::to_string(static_cast<int>(h.frame.width)) + "x" + std::to_string(static_cast<int>(h.frame.height));
    line("# glimmerfold session, written by --record");
    line("# seed " + std::to_string(h.seed) + ", date " + date + ", frame " + size);
    std::string store = "NEW.db";
    if (!h.startStore.empty()) {
        line("# the settings as the session began: " + h.startStore);
        line("# replay on a copy of them (a replay writes to its store), or on a new file when they were fresh:");
        store = "COPY.db";
        line("#   cp " + shellWord(h.startStore) + " " + store);
    } else {
        line("# replay on a new settings file:");
    }
    line("# replay: glimmerfold --headless --seed " + std::to_string(h.seed) + " --date " + date + " --size " + size +
         " --store " + store + " --script " + shellWord(h.script));
}

void Recorder::attach(Engine& engine) {
    engine_ = &engine;
    engine.setInputObserver([this](const Engine::InputEvent& ev) { input(ev); });
    engine.setAfterFrame([this] { frame(); });
}

void Recorder::detach() {
    if (!engine_) return;
    engine_->setInputObserver(nullptr);
    engine_->setAfterFrame(nullptr);
    engine_ = nullptr;
}

void Recorder::input(const Engine::InputEvent& ev) {
    if (!ended_) pending_.push_back(ev);
}

void Recorder::writeIdle() {
    if (idle_ == 0) return;
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.2f", static_cast<double>(idle_) / 60.0);
    line("frames " + std::to_string(idle_) + "  # " + secs + " s");
    idle_ = 0;
}

void Recorder::flushRaw() {
    if (pending_.empty()) return;
    writeIdle();
    for (const auto& ev : pending_) {
        std::string p = number(ev.point.x) + " " + number(ev.point.y);
        if (ev.id) p.append(" ").append(std::to_string(ev.id));
        switch (ev.kind) {
            case Engine::InputEvent::Began: line("down " + p); break;
            case Engine::InputEvent::Moved: line("move " + p); break;
            case Engine::InputEvent::Ended: line("up " + p); break;
            case Engine::InputEvent::Cancelled: line("cancel " + p); break;
            case Engine::InputEvent::KeyDown: line("keydown " + std::to_string(ev.id)); break;
            case Engine::InputEvent::KeyUp: line("keyup " + std::to_string(ev.id)); break;
        }
    }
    pending_.clear();
}

void Recorder::frame() {
    if (ended_) return;
    ++frames_;
    if (pending_.empty()) {
        ++idle_;
        return;
    }
    using K = Engine::InputEvent;
    if (pending_.size() == 2) {
        const K& a = pending_[0];
        const K& b = pending_[1];
        bool tap = a.kind == K::Began && b.kind == K::Ended && a.id == 0 && b.id == 0 && a.point.x == b.point.x &&
                   a.point.y == b.point.y;
        bool key = a.kind == K::KeyDown && b.kind == K::KeyUp && a.id == b.id;
        if (tap || key) {
            writeIdle();
            line(tap ? "tap " + number(a.point.x) + " " + number(a.point.y) : "key " + std::to_string(a.id));
            pending_.clear();
            return;  // the command steps this frame itself
        }
    }
    flushRaw();
    idle_ = 1;  // the frame that delivered them
}

void Recorder::background() {
    if (ended_) return;
    flushRaw();
    writeIdle();
    line("background");
}

void Recorder::foreground() {
    if (ended_) return;
    flushRaw();
    writeIdle();
    line("foreground");
}

void Recorder::note(const std::string& text) {
    if (!ended_) line("# " + text);
}

void Recorder::end(const std::string& finalState) {
    if (ended_) return;
    flushRaw();
    writeIdle();
    if (!finalState.empty()) line("# final state: " + finalState);
    ended_ = true;
}

}  // namespace gf::desktop
