// The shapes of progress shared by the eased actions, the layout animations and the armatures.
#pragma once

#include <cstdint>
#include <string_view>

namespace gf {

// How a value moves from one key (or the start of an action) to the next.
enum class Easing : std::uint8_t {
    Linear,
    SineIn,     // starts slowly
    SineOut,    // ends slowly
    SineInOut,  // starts and ends slowly
    Hold,       // stays at the first value and jumps at the next key
};

// Progress `t` from 0 to 1 reshaped by `easing`: 0 at the start, 1 at the end (Hold: 0 throughout).
float eased(Easing easing, float t);

// The easing a content file names: "linear", "sineIn", "sineOut", "sineInOut" or "hold". False,
// leaving `out` as it is, for any other name.
bool easingNamed(std::string_view name, Easing& out);

}  // namespace gf
