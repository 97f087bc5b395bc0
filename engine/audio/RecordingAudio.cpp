// Recording audio backend.
#include "engine/audio/RecordingAudio.h"

#include <algorithm>

namespace gf {

unsigned RecordingAudio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    effects.push_back({file, loop, pitch, pan, gain});
    return static_cast<unsigned>(effects.size());
}

void RecordingAudio::playMusic(const std::string& file, bool loop) {
    musicFile = file;
    musicLoop = loop;
    musicPaused = false;
    ++musicStarts;
}

void RecordingAudio::stopMusic() {
    musicFile.clear();
    musicPaused = false;
}

std::vector<std::string> RecordingAudio::effectFiles() const {
    std::vector<std::string> out;
    out.reserve(effects.size());
    for (const auto& e : effects) out.push_back(e.file);
    return out;
}

int RecordingAudio::countEffect(const std::string& file) const {
    return static_cast<int>(std::count_if(effects.begin(), effects.end(), [&](const Effect& e) { return e.file == file; }));
}

}  // namespace gf
