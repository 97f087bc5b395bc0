// What the scene graph asks of a drawing backend. Coordinates are design units; the backend
// scales them to pixels through the view.
#pragma once

#include <string>

#include "engine/core/Types.h"

namespace gf {

class Texture;

enum class BlendMode { Normal, Additive };

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginFrame() {}
    virtual void endFrame() {}
    // A quad covering (0,0)-(size) in the space `world` maps to design units, showing the
    // `source` rectangle of the texture (in texture pixels, y down from the top-left).
    virtual void drawTexture(const Texture& texture, const Rect& source, const Affine& world, Size size, Color4B tint,
                             BlendMode blend) = 0;
    virtual void drawRect(const Affine& world, Size size, Color4B color) = 0;
    // One line of text laid out inside (0,0)-(box); `align` is 0 left, 1 centre, 2 right.
    virtual void drawText(const std::string& text, float fontSize, const Affine& world, Size box, Color4B color,
                          int align) {
        (void)text, (void)fontSize, (void)world, (void)box, (void)color, (void)align;
    }
    // A full-window colour over everything (the fade between scenes).
    virtual void drawOverlay(Color4B color) = 0;
};

// Draws nothing: the headless backend.
class NullRenderer : public Renderer {
public:
    void drawTexture(const Texture&, const Rect&, const Affine&, Size, Color4B, BlendMode) override { ++quads; }
    void drawRect(const Affine&, Size, Color4B) override { ++quads; }
    void drawOverlay(Color4B) override {}
    long quads = 0;
};

}  // namespace gf
