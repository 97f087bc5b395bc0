// Synthesises the sound styles of the art manifest into mono samples.
#pragma once

#include <string>
#include <vector>

#include "Params.h"
#include "SeededRandom.h"
#include "Speech.h"

namespace assetgen {

class SoundSynth {
public:
    static constexpr int kRate = 44100;

    explicit SoundSynth(const Speech& speech) : speech_(speech) {}

    // Renders one sound entry (or one layer of a "mix"), normalised to its "volume" when `top`.
    std::vector<float> render(const std::string& style, Params& p, SeededRandom& rng, bool top = true) const;

    // A note name ("A4", "C#5", "Bb3") or a number of hertz, as frequency in hertz.
    static double frequency(const nlohmann::json& value, const Params& p);

private:
    std::vector<float> speech(Params& p) const;
    std::vector<float> music(Params& p, SeededRandom& rng) const;
    std::vector<float> mix(Params& p, SeededRandom& rng) const;

    const Speech& speech_;
};

}  // namespace assetgen
