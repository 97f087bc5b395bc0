// Drawing armatures.
#include "engine/anim/Armature.h"

namespace gf {

void Armature::draw(Renderer&, const Affine&, std::uint8_t) {}

}  // namespace gf
