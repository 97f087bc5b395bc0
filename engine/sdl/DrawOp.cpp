// Comparing drawing operations, and the texture ids they compare by.
#include "engine/sdl/DrawOp.h"

namespace gf {

namespace {

bool sameColor(const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

}  // namespace

bool DrawOp::sameAs(const DrawOp& o) const {
    if (kind != o.kind || textureId != o.textureId || mode != o.mode || !sameColor(color, o.color)) return false;
    switch (kind) {
        case Kind::Copy:
            return src.x == o.src.x && src.y == o.src.y && src.w == o.src.w && src.h == o.src.h && dst.x == o.dst.x &&
                   dst.y == o.dst.y && dst.w == o.dst.w && dst.h == o.dst.h && flip == o.flip;
        case Kind::Triangles:
            for (int i = 0; i < 4; ++i) {
                const SDL_Vertex &a = v[i], &b = o.v[i];
                if (a.position.x != b.position.x || a.position.y != b.position.y || a.tex_coord.x != b.tex_coord.x ||
                    a.tex_coord.y != b.tex_coord.y || !sameColor(a.color, b.color))
                    return false;
            }
            return true;
        case Kind::Fill: return true;
    }
    return false;
}

std::uint64_t newTextureId() {
    static std::uint64_t next = 0;
    return ++next;
}

}  // namespace gf
