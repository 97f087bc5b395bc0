// Scenes and layers.
#include "engine/core/Layer.h"

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace gf {

namespace {
Size windowSize() {
    Engine* e = Engine::get();
    return e ? e->getWinSize() : Size(640, 1136);
}
}  // namespace

Scene* Scene::create() {
    auto* s = new Scene();
    s->init();
    s->autorelease();
    return s;
}

bool Scene::init() {
    setContentSize(windowSize());
    return true;
}

Layer* Layer::create() { return createNode<Layer>(); }

bool Layer::init() {
    setContentSize(windowSize());
    return true;
}

ColorLayer* ColorLayer::create(Color4B color) {
    auto* l = new ColorLayer();
    l->initWithColor(color);
    l->autorelease();
    return l;
}

bool ColorLayer::init() { return initWithColor({0, 0, 0, 0}); }

bool ColorLayer::initWithColor(Color4B color) {
    Layer::init();
    setCascadeOpacityEnabled(false);  // a see-through colour layer must not hide what it holds
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
    return true;
}

void ColorLayer::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    if (opacity == 0) return;
    Color3B c = getColor();
    renderer.drawRect(world, getContentSize(), {c.r, c.g, c.b, opacity});
}

}  // namespace gf
