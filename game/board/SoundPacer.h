// The pacing of the board's sounds: a queue in which a sound asked for again within its
// interval is dropped (twenty landings in one frame are heard once), and the fifteen pops that
// rise in pitch through a burst. Everything is played through Profile::playSoundEffect, so
// the sound switch silences it (the queue still fills and empties).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A paced sound: requests for the same file are dropped until its interval has run out.
struct SoundEffect {
    std::string fileName;
    float interval = 0;  // seconds left before the same sound may be requested again
    bool played = false;
};

class SoundQueue {
public:
    // Queues the sound unless the same file is already queued.
    void request(const std::string& fileName, float interval);
    // Starts every queued sound not started yet and counts down every interval; an entry whose
    // interval has run out leaves the queue.
    void pump(float dt);

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const SoundEffect& operator[](std::size_t i) const { return entries_[i]; }

private:
    std::vector<SoundEffect> entries_;
};

// Plays the pop at `popSoundIndex` ("plinkett_pang01.mp3" … "plinkett_pang15.mp3") and moves it
// on; after the fifteenth the pops start again at the first.
void playPopSound(std::int32_t& popSoundIndex);
