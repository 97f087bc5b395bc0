// The visible rectangle of the design canvas and its anchors.
#include "game/base/VisibleRect.h"

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "game/base/GameEnv.h"

void VisibleRect::lazyInit() {
    gf::Engine* engine = gf::Engine::get();
    if (!engine) return;
    gf::Vec2 origin = engine->getVisibleOrigin();
    gf::Size size = engine->getVisibleSize();
    s_visibleRect = gf::Rect(origin.x, origin.y, size.width, size.height);
}

gf::Rect VisibleRect::getVisibleRect() {
    lazyInit();
    return s_visibleRect;
}

namespace {
// A point of the visible rectangle given as fractions of its width and height.
gf::Vec2 at(float fx, float fy) {
    gf::Rect r = VisibleRect::getVisibleRect();
    return {r.origin.x + r.size.width * fx, r.origin.y + r.size.height * fy};
}
}  // namespace

gf::Vec2 VisibleRect::left() { return at(0, 0.5f); }
gf::Vec2 VisibleRect::right() { return at(1, 0.5f); }
gf::Vec2 VisibleRect::top() { return at(0.5f, 1); }
gf::Vec2 VisibleRect::bottom() { return at(0.5f, 0); }
gf::Vec2 VisibleRect::center() { return at(0.5f, 0.5f); }
gf::Vec2 VisibleRect::leftTop() { return at(0, 1); }
gf::Vec2 VisibleRect::rightTop() { return at(1, 1); }
gf::Vec2 VisibleRect::leftBottom() { return at(0, 0); }
gf::Vec2 VisibleRect::rightBottom() { return at(1, 0); }

gf::Size VisibleRect::winSize() {
    gf::Engine* engine = gf::Engine::get();
    return engine ? engine->getWinSize() : kDesignSize;
}

gf::Size VisibleRect::visibleSize() {
    gf::Engine* engine = gf::Engine::get();
    return engine ? engine->getVisibleSize() : kDesignSize;
}

float VisibleRect::getWinWidth() { return s_visibleRect.size.width; }
float VisibleRect::getWinHeight() { return s_visibleRect.size.height; }

void VisibleRect::playEffect(const char* name) {
    if (!name || !*name) return;
    if (gf::Audio* audio = gameAudio()) audio->playEffect(name, false, 1.0f, 0.0f, 1.0f);
}
