// Where the visible part of the 640 × 1136 design canvas lies: its rectangle, its nine anchor
// points and its size, in design units.
#pragma once

#include "engine/core/Types.h"

class VisibleRect {
public:
    // The design canvas every screen is laid out on, in design units.
    static constexpr gf::Size kDesignSize{640, 1136};

    // Reads the engine view's visible rectangle into the cache (every call overwrites it).
    static void lazyInit();
    // Refreshes the cache and returns it.
    static gf::Rect getVisibleRect();

    // Each anchor refreshes the cache first.
    static gf::Vec2 left();
    static gf::Vec2 right();
    static gf::Vec2 top();
    static gf::Vec2 bottom();
    static gf::Vec2 center();
    static gf::Vec2 leftTop();
    static gf::Vec2 rightTop();
    static gf::Vec2 leftBottom();
    static gf::Vec2 rightBottom();

    // The engine's window (the design canvas, in design units) and its visible part; both
    // 640 × 1136 when there is no engine.
    static gf::Size winSize();
    static gf::Size visibleSize();

    // The cached width and height, without refreshing (0 before lazyInit).
    static float getWinWidth();
    static float getWinHeight();

    // Plays an effect once (no loop, pitch 1, pan 0, gain 1) unless the name is null or empty.
    static void playEffect(const char* name);

    static inline gf::Rect s_visibleRect{};
};
