// The input check screen.
#include "desktop/InputProbe.h"

#include <cstdio>

#include "engine/core/Layer.h"
#include "engine/input/Touch.h"

namespace gf::desktop {

namespace {
void say(const char* what, int id, Vec2 p) {
    std::printf("probe: %s %d %.1f %.1f\n", what, id, static_cast<double>(p.x), static_cast<double>(p.y));
    std::fflush(stdout);
}
}  // namespace

Scene* createInputProbeScene() {
    Scene* scene = Scene::create();
    const auto& bg = InputProbeColors::background;
    ColorLayer* canvas = ColorLayer::create({bg[0], bg[1], bg[2], 255});
    scene->addChild(canvas);
    auto listener = TouchListener::create();
    listener->swallowTouches = true;
    // The mark of the touch in progress moves with it; it stays where the touch ends.
    auto place = [canvas](Touch& t) {
        Node* mark = canvas->getChildByTag(1000 + t.id);
        if (!mark) return;
        float half = InputProbeColors::markSize / 2;
        mark->setPosition(t.location.x - half, t.location.y - half);
    };
    listener->onTouchBegan = [canvas, place](Touch& t) {
        const auto& m = InputProbeColors::mark;
        ColorLayer* mark = ColorLayer::create({m[0], m[1], m[2], 255});
        mark->setContentSize({InputProbeColors::markSize, InputProbeColors::markSize});
        if (Node* old = canvas->getChildByTag(1000 + t.id)) old->setTag(-1);
        canvas->addChild(mark, 1, 1000 + t.id);
        place(t);
        say("began", t.id, t.location);
        return true;
    };
    listener->onTouchMoved = [place](Touch& t) {
        place(t);
        say("moved", t.id, t.location);
    };
    listener->onTouchEnded = [place](Touch& t) {
        place(t);
        say("ended", t.id, t.location);
    };
    listener->onTouchCancelled = [](Touch& t) { say("cancelled", t.id, t.location); };
    canvas->addTouchListener(listener);
    auto keys = KeyListener::create();
    keys->onKeyPressed = [](int code) {
        std::printf("probe: key pressed %d\n", code);
        std::fflush(stdout);
    };
    keys->onKeyReleased = [](int code) {
        std::printf("probe: key released %d\n", code);
        std::fflush(stdout);
    };
    canvas->addKeyListener(keys);
    return scene;
}

}  // namespace gf::desktop
