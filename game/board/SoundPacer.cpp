// The board's paced sounds.
#include "game/board/SoundPacer.h"

#include "game/state/Profile.h"

namespace {
const char* const kPopSounds[15] = {
    "plinkett_pang01.mp3", "plinkett_pang02.mp3", "plinkett_pang03.mp3", "plinkett_pang04.mp3",
    "plinkett_pang05.mp3", "plinkett_pang06.mp3", "plinkett_pang07.mp3", "plinkett_pang08.mp3",
    "plinkett_pang09.mp3", "plinkett_pang10.mp3", "plinkett_pang11.mp3", "plinkett_pang12.mp3",
    "plinkett_pang13.mp3", "plinkett_pang14.mp3", "plinkett_pang15.mp3"};
}

void SoundQueue::request(const std::string& fileName, float interval) {
    for (const SoundEffect& entry : entries_)
        if (entry.fileName == fileName) return;
    entries_.push_back({fileName, interval, false});
}

void SoundQueue::pump(float dt) {
    for (std::size_t i = 0; i < entries_.size();) {
        SoundEffect& entry = entries_[i];
        if (!entry.played) {
            entry.played = true;
            Profile::playSoundEffect(entry.fileName.c_str());
        }
        entry.interval -= dt;
        if (entry.interval <= 0) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }
}

void playPopSound(std::int32_t& popSoundIndex) {
    if (popSoundIndex >= 15 || popSoundIndex < 0) popSoundIndex = 0;
    Profile::playSoundEffect(kPopSounds[popSoundIndex]);
    ++popSoundIndex;
}
