// The easing curves and their names in content files.
#include "engine/actions/Easing.h"

#include <cmath>
#include <numbers>

namespace gf {

float eased(Easing easing, float t) {
    constexpr float pi = std::numbers::pi_v<float>;
    switch (easing) {
        case Easing::Linear: return t;
        case Easing::SineIn: return t >= 1 ? 1.0f : 1.0f - std::cos(t * pi * 0.5f);
        case Easing::SineOut: return t >= 1 ? 1.0f : std::sin(t * pi * 0.5f);
        case Easing::SineInOut: return t >= 1 ? 1.0f : -0.5f * (std::cos(pi * t) - 1.0f);
        case Easing::Hold: return 0.0f;
    }
    return t;
}

bool easingNamed(std::string_view name, Easing& out) {
    static constexpr struct {
        std::string_view name;
        Easing easing;
    } kNames[] = {{"linear", Easing::Linear},
                  {"sineIn", Easing::SineIn},
                  {"sineOut", Easing::SineOut},
                  {"sineInOut", Easing::SineInOut},
                  {"hold", Easing::Hold}};
    for (const auto& n : kNames) {
        if (n.name == name) {
            out = n.easing;
            return true;
        }
    }
    return false;
}

}  // namespace gf
