// Scenes and layers: full-window containers, and a layer filled with one colour.
#pragma once

#include "engine/core/Node.h"

namespace gf {

// The root of a running tree. Its size is the window (design) size.
class Scene : public Node {
public:
    static Scene* create();
    virtual bool init();

protected:
    Scene() = default;
};

// A full-window container; its origin is the window's bottom-left corner.
class Layer : public Node {
public:
    static Layer* create();
    virtual bool init();

protected:
    Layer() = default;
    template <class T>
    friend T* createNode();
};

// A layer painted with one colour and opacity (transparent black unless told otherwise).
class ColorLayer : public Layer {
public:
    static ColorLayer* create(Color4B color = {0, 0, 0, 0});
    bool init() override;
    bool initWithColor(Color4B color);
    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

protected:
    ColorLayer() = default;
    template <class T>
    friend T* createNode();
};

}  // namespace gf
