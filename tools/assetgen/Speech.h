// Spoken words from espeak-ng, when the build machine has it; started directly (no shell) with the
// words as one argument.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace assetgen {

class Speech {
public:
    // `enabled` false: never speak (the tone fallback is used everywhere).
    explicit Speech(bool enabled);
    bool available() const { return !program_.empty(); }

    // Mono samples at `rate` Hz, trimmed of leading and trailing silence; nothing when espeak-ng is
    // missing or fails.
    std::optional<std::vector<float>> say(const std::string& text, const std::string& voice, int speed, int pitch,
                                          int rate) const;

private:
    std::string program_;
};

}  // namespace assetgen
