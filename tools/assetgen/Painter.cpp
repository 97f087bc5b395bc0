// The picture styles: backgrounds, glossy tiles, board cells and bars, masks, buttons, panels,
// words drawn as pictures, icons, badges, particle textures, coins, tools, stones, arrows, stars,
// streaks and digit atlases. Everything is vector-drawn, so any size in the manifest looks clean.
#include "Painter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "SeededRandom.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

using Pt = std::pair<double, double>;
using PathFn = std::function<void()>;

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

Color rgb(const char* hex) { return *Color::parse(hex); }

void addStop(cairo_pattern_t* pat, double at, const Color& c) {
    cairo_pattern_add_color_stop_rgba(pat, at, c.r, c.g, c.b, c.a);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::max(0.0, std::min(r, std::min(w, h) / 2));
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, std::max(rx, 1e-6), std::max(ry, 1e-6));
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// A closed polygon whose corners are rounded by quadratic-like curves of radius about `r`.
void roundedPolygon(cairo_t* cr, const std::vector<Pt>& pts, double r) {
    const std::size_t n = pts.size();
    if (n < 3) return;
    auto lerpTo = [](Pt a, Pt b, double dist) {
        double dx = b.first - a.first, dy = b.second - a.second;
        double len = std::sqrt(dx * dx + dy * dy);
        double t = len > 0 ? std::min(0.5, dist / len) : 0;
        return Pt{a.first + dx * t, a.second + dy * t};
    };
    cairo_new_sub_path(cr);
    for (std::size_t i = 0; i < n; ++i) {
        Pt prev = pts[(i + n - 1) % n], cur = pts[i], next = pts[(i + 1) % n];
        Pt a = lerpTo(cur, prev, r), b = lerpTo(cur, next, r);
        if (i == 0) cairo_move_to(cr, a.first, a.second);
        else cairo_line_to(cr, a.first, a.second);
        cairo_curve_to(cr, (a.first + 2 * cur.first) / 3, (a.second + 2 * cur.second) / 3,
                       (b.first + 2 * cur.first) / 3, (b.second + 2 * cur.second) / 3, b.first, b.second);
    }
    cairo_close_path(cr);
}

std::vector<Pt> starPoints(double cx, double cy, double outer, double inner, int points, double rotation) {
    std::vector<Pt> pts;
    for (int i = 0; i < points * 2; ++i) {
        double a = rotation - kPi / 2 + i * kPi / points;
        double r = (i % 2 == 0) ? outer : inner;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

// --- Tile shapes, each inside the square box (x0, y0, d) -------------------------------------

std::vector<Pt> rockPoints(double x0, double y0, double d, std::uint64_t seed, int count) {
    SeededRandom rng(seed);
    std::vector<Pt> pts;
    double cx = x0 + d / 2, cy = y0 + d / 2;
    for (int i = 0; i < count; ++i) {
        double a = -kPi / 2 + i * 2 * kPi / count + rng.range(-0.18, 0.18);
        double r = d * 0.47 * rng.range(0.84, 1.0);
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a) * 0.94});
    }
    return pts;
}

void shapePath(cairo_t* cr, const std::string& shape, double x0, double y0, double d, std::uint64_t seed) {
    // Points, moves and curves in units of the box: (0, 0) its top-left, (1, 1) its bottom-right.
    auto P = [&](double u, double v) { return Pt{x0 + u * d, y0 + v * d}; };
    auto m = [&](double u, double v) { auto p = P(u, v); cairo_move_to(cr, p.first, p.second); };
    auto c = [&](double u1, double v1, double u2, double v2, double u3, double v3) {
        auto a = P(u1, v1), b = P(u2, v2), e = P(u3, v3);
        cairo_curve_to(cr, a.first, a.second, b.first, b.second, e.first, e.second);
    };
    if (shape == "circle") {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x0 + d / 2, y0 + d / 2, d * 0.47, 0, 2 * kPi);
        cairo_close_path(cr);
    } else if (shape == "diamond") {
        roundedPolygon(cr, {P(0.5, 0.02), P(0.95, 0.5), P(0.5, 0.98), P(0.05, 0.5)}, d * 0.09);
    } else if (shape == "square") {
        roundedRect(cr, x0 + d * 0.06, y0 + d * 0.06, d * 0.88, d * 0.88, d * 0.2);
    } else if (shape == "triangle") {
        roundedPolygon(cr, {P(0.5, 0.04), P(0.98, 0.9), P(0.02, 0.9)}, d * 0.13);
    } else if (shape == "heart") {
        cairo_new_sub_path(cr);
        m(0.5, 0.27);
        c(0.5, 0.08, 0.24, 0.0, 0.1, 0.12);
        c(-0.05, 0.26, 0.0, 0.52, 0.16, 0.68);
        c(0.28, 0.8, 0.44, 0.9, 0.5, 0.97);
        c(0.56, 0.9, 0.72, 0.8, 0.84, 0.68);
        c(1.0, 0.52, 1.05, 0.26, 0.9, 0.12);
        c(0.76, 0.0, 0.5, 0.08, 0.5, 0.27);
        cairo_close_path(cr);
    } else if (shape == "rock") {
        roundedPolygon(cr, rockPoints(x0, y0, d, seed, 9), d * 0.07);
    } else if (shape == "star") {
        roundedPolygon(cr, starPoints(x0 + d / 2, y0 + d * 0.53, d * 0.5, d * 0.22, 5, 0), d * 0.03);
    } else if (shape == "egg") {
        cairo_new_sub_path(cr);
        m(0.5, 0.02);
        c(0.78, 0.02, 0.92, 0.5, 0.9, 0.66);
        c(0.88, 0.88, 0.7, 0.98, 0.5, 0.98);
        c(0.3, 0.98, 0.12, 0.88, 0.1, 0.66);
        c(0.08, 0.5, 0.22, 0.02, 0.5, 0.02);
        cairo_close_path(cr);
    } else if (shape == "hexagon") {
        std::vector<Pt> pts;
        for (int i = 0; i < 6; ++i) {
            double a = kPi / 6 + i * kPi / 3;
            pts.push_back({x0 + d / 2 + d * 0.48 * std::cos(a), y0 + d / 2 + d * 0.48 * std::sin(a)});
        }
        roundedPolygon(cr, pts, d * 0.08);
    } else {
        throw ManifestError("unknown shape \"" + shape + "\"");
    }
}

bool isShape(const std::string& s) {
    static const char* shapes[] = {"circle", "diamond", "square", "triangle", "heart", "rock", "star", "egg", "hexagon"};
    return std::any_of(std::begin(shapes), std::end(shapes), [&](const char* x) { return s == x; });
}

// A glossy filled shape: drop shadow, vertical gradient, dark rim, top highlight, specular dot.
void glossy(cairo_t* cr, const PathFn& path, double x0, double y0, double w, double h, const Color& base,
            double rim, bool shadow = true) {
    double d = std::min(w, h);
    if (shadow) {
        cairo_save(cr);
        cairo_translate(cr, 0, d * 0.035);
        cairo_new_path(cr);
        path();
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35 * base.a);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_new_path(cr);
    path();
    CairoPattern grad(cairo_pattern_create_linear(0, y0, 0, y0 + h));
    addStop(grad, 0, base.shade(0.45));
    addStop(grad, 0.5, base);
    addStop(grad, 1, base.shade(-0.32));
    cairo_set_source(cr, grad);
    cairo_fill_preserve(cr);
    if (rim > 0) {
        setColor(cr, base.shade(-0.55));
        cairo_set_line_width(cr, rim);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
    // Highlight: a soft white ellipse over the upper part, clipped to the shape.
    cairo_save(cr);
    path();
    cairo_clip(cr);
    ellipse(cr, x0 + w * 0.45, y0 + h * 0.25, w * 0.36, h * 0.19);
    CairoPattern hi(cairo_pattern_create_linear(0, y0 + h * 0.06, 0, y0 + h * 0.44));
    cairo_pattern_add_color_stop_rgba(hi, 0, 1, 1, 1, 0.75 * base.a);
    cairo_pattern_add_color_stop_rgba(hi, 1, 1, 1, 1, 0.04 * base.a);
    cairo_set_source(cr, hi);
    cairo_fill(cr);
    // Reflected light near the bottom.
    ellipse(cr, x0 + w * 0.5, y0 + h * 0.86, w * 0.26, h * 0.07);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.16 * base.a);
    cairo_fill(cr);
    // Specular dot.
    cairo_arc(cr, x0 + w * 0.36, y0 + h * 0.3, d * 0.045, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9 * base.a);
    cairo_fill(cr);
    cairo_restore(cr);
}

// --- Text ---------------------------------------------------------------------------------------

struct TextStyle {
    bool bold = true;
    Color fill = rgb("#ffffff");
    std::optional<Color> fill2;  // bottom of a vertical gradient
    std::optional<Color> outline;
    double outlineWidth = 0;
    bool shadow = false;
    std::string align = "center";
    double maxSize = 0;  // 0: fit the box
};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    if (lines.empty()) lines.push_back("");
    return lines;
}

// Draws `text` (lines split at '\n') fitted into the box, centred on the capital height.
void drawText(cairo_t* cr, const FontSet& fonts, const std::string& text, double x, double y, double w, double h,
              const TextStyle& st) {
    auto lines = splitLines(text);
    const double pad = st.outlineWidth + (st.shadow ? st.outlineWidth * 0.6 + 1 : 0);
    const double boxW = std::max(1.0, w - 2 * pad);
    const double lineH = (h - 2 * pad) / lines.size();
    // Pick one size for all lines: caps fill ~72% of the line, and the widest line fits the width.
    fonts.select(cr, st.bold, 100);
    cairo_text_extents_t cap;
    cairo_text_extents(cr, "H", &cap);
    double size = 100 * (lineH * 0.72) / std::max(1.0, cap.height);
    for (const auto& line : lines) {
        cairo_text_extents_t ext;
        cairo_text_extents(cr, line.c_str(), &ext);
        if (ext.x_advance > 0) size = std::min(size, 100 * boxW / std::max(ext.width, ext.x_advance));
    }
    if (st.maxSize > 0) size = std::min(size, st.maxSize);
    fonts.select(cr, st.bold, size);
    cairo_text_extents(cr, "H", &cap);

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        cairo_text_extents_t ext;
        cairo_text_extents(cr, line.c_str(), &ext);
        double cy = y + pad + lineH * (i + 0.5);
        double bx;
        if (st.align == "left") bx = x + pad - ext.x_bearing;
        else if (st.align == "right") bx = x + w - pad - (ext.x_bearing + ext.width);
        else bx = x + w / 2 - (ext.x_bearing + ext.width / 2);
        double by = cy + cap.height / 2;
        if (st.shadow) {
            double o = std::max(1.0, st.outlineWidth * 0.6 + 1);
            cairo_new_path(cr);
            cairo_move_to(cr, bx + o * 0.5, by + o);
            cairo_text_path(cr, line.c_str());
            cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
            if (st.outlineWidth > 0) {
                cairo_set_line_width(cr, st.outlineWidth * 2);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_stroke_preserve(cr);
            }
            cairo_fill(cr);
        }
        if (st.outline && st.outlineWidth > 0) {
            cairo_new_path(cr);
            cairo_move_to(cr, bx, by);
            cairo_text_path(cr, line.c_str());
            setColor(cr, *st.outline);
            cairo_set_line_width(cr, st.outlineWidth * 2);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        }
        cairo_new_path(cr);
        cairo_move_to(cr, bx, by);
        cairo_text_path(cr, line.c_str());
        if (st.fill2) {
            CairoPattern g(cairo_pattern_create_linear(0, by - cap.height, 0, by));
            addStop(g, 0, st.fill);
            addStop(g, 1, *st.fill2);
            cairo_set_source(cr, g);
            cairo_fill(cr);
        } else {
            setColor(cr, st.fill);
            cairo_fill(cr);
        }
    }
}

// --- Full-colour objects, each inside the square box (x0, y0, d) -------------------------------

void drawCoin(cairo_t* cr, const FontSet& fonts, double x0, double y0, double d, const Color& base,
              const std::string& label) {
    double cx = x0 + d / 2, cy = y0 + d / 2, r = d * 0.45;
    // Edge (the coin's thickness), then the face.
    cairo_arc(cr, cx, cy + d * 0.035, r, 0, 2 * kPi);
    setColor(cr, base.shade(-0.45));
    cairo_fill(cr);
    glossy(cr, [&] { cairo_arc(cr, cx, cy, r, 0, 2 * kPi); }, x0 + d * 0.05, y0 + d * 0.05, d * 0.9, d * 0.9, base,
           d * 0.035, false);
    cairo_arc(cr, cx, cy, r * 0.72, 0, 2 * kPi);
    setColor(cr, base.shade(-0.3));
    cairo_set_line_width(cr, d * 0.04);
    cairo_stroke(cr);
    if (!label.empty()) {
        TextStyle st;
        st.fill = base.shade(-0.35);
        st.outline = base.shade(0.55);
        st.outlineWidth = d * 0.025;
        drawText(cr, fonts, label, cx - r * 0.6, cy - r * 0.6, r * 1.2, r * 1.2, st);
    } else {
        roundedPolygon(cr, starPoints(cx, cy + d * 0.01, r * 0.5, r * 0.22, 5, 0), d * 0.01);
        setColor(cr, base.shade(-0.25));
        cairo_fill_preserve(cr);
        setColor(cr, base.shade(0.5));
        cairo_set_line_width(cr, d * 0.015);
        cairo_stroke(cr);
    }
    // A little sparkle at the upper right.
    cairo_save(cr);
    roundedPolygon(cr, starPoints(cx + r * 0.62, cy - r * 0.62, d * 0.11, d * 0.025, 4, 0), 0);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawHammer(cairo_t* cr, double x0, double y0, double d, double angle, const Color& head, const Color& handle) {
    cairo_save(cr);
    cairo_translate(cr, x0 + d / 2, y0 + d / 2);
    cairo_rotate(cr, angle * kPi / 180);
    cairo_translate(cr, -d / 2, -d / 2);
    glossy(cr, [&] { roundedRect(cr, d * 0.44, d * 0.3, d * 0.12, d * 0.66, d * 0.05); }, d * 0.44, d * 0.3, d * 0.12,
           d * 0.66, handle, d * 0.025);
    glossy(cr, [&] { roundedRect(cr, d * 0.14, d * 0.08, d * 0.72, d * 0.3, d * 0.07); }, d * 0.14, d * 0.08, d * 0.72,
           d * 0.3, head, d * 0.03);
    // Bands at both faces of the head.
    for (double u : {0.2, 0.74}) {
        cairo_rectangle(cr, d * u, d * 0.09, d * 0.06, d * 0.28);
        setColor(cr, head.shade(-0.3).withAlpha(0.7));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void drawRocket(cairo_t* cr, double x0, double y0, double d, double angle, const Color& accent, const Color& body,
                bool flame) {
    cairo_save(cr);
    cairo_translate(cr, x0 + d / 2, y0 + d / 2);
    cairo_rotate(cr, angle * kPi / 180);
    cairo_translate(cr, -d / 2, -d / 2);
    auto P = [&](double u, double v) { return Pt{u * d, v * d}; };
    if (flame) {
        cairo_new_path(cr);
        cairo_move_to(cr, d * 0.4, d * 0.74);
        cairo_curve_to(cr, d * 0.4, d * 0.86, d * 0.46, d * 0.94, d * 0.5, d * 1.0);
        cairo_curve_to(cr, d * 0.54, d * 0.94, d * 0.6, d * 0.86, d * 0.6, d * 0.74);
        cairo_close_path(cr);
        CairoPattern g(cairo_pattern_create_linear(0, d * 0.72, 0, d));
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.5, 1);
        cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 0.55, 0.1, 0.95);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.2, 0.05, 0);
        cairo_set_source(cr, g);
        cairo_fill(cr);
    }
    // Fins.
    for (int side : {-1, 1}) {
        std::vector<Pt> fin = {P(0.5 + side * 0.12, 0.5), P(0.5 + side * 0.26, 0.74), P(0.5 + side * 0.26, 0.8),
                               P(0.5 + side * 0.1, 0.74)};
        glossy(cr, [&] { roundedPolygon(cr, fin, d * 0.02); }, d * 0.24, d * 0.5, d * 0.52, d * 0.3, accent, d * 0.02,
               false);
    }
    auto bodyPath = [&] {
        cairo_new_sub_path(cr);
        cairo_move_to(cr, d * 0.5, d * 0.02);
        cairo_curve_to(cr, d * 0.7, d * 0.16, d * 0.68, d * 0.5, d * 0.62, d * 0.76);
        cairo_line_to(cr, d * 0.38, d * 0.76);
        cairo_curve_to(cr, d * 0.32, d * 0.5, d * 0.3, d * 0.16, d * 0.5, d * 0.02);
        cairo_close_path(cr);
    };
    glossy(cr, bodyPath, d * 0.3, d * 0.02, d * 0.4, d * 0.74, body, d * 0.025);
    // Nose cone in the accent colour.
    cairo_save(cr);
    bodyPath();
    cairo_clip(cr);
    cairo_rectangle(cr, 0, 0, d, d * 0.17);
    setColor(cr, accent);
    cairo_fill(cr);
    cairo_restore(cr);
    // Window.
    cairo_arc(cr, d * 0.5, d * 0.38, d * 0.075, 0, 2 * kPi);
    setColor(cr, rgb("#3fa9ff"));
    cairo_fill_preserve(cr);
    setColor(cr, body.shade(-0.5));
    cairo_set_line_width(cr, d * 0.025);
    cairo_stroke(cr);
    cairo_arc(cr, d * 0.48, d * 0.36, d * 0.025, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawStone(cairo_t* cr, const std::string& shape, double x0, double y0, double w, double h, const Color& base,
               int cracks, std::uint64_t seed) {
    double d = std::min(w, h);
    SeededRandom rng(seed);
    PathFn path;
    if (shape == "block") {
        path = [&] { roundedRect(cr, x0 + d * 0.04, y0 + d * 0.04, w - d * 0.08, h - d * 0.1, d * 0.14); };
    } else if (shape == "rock") {
        auto pts = rockPoints(x0 + (w - d) / 2, y0 + (h - d) / 2, d, seed, 9);
        path = [&cr, pts, d] { roundedPolygon(cr, pts, d * 0.07); };
    } else if (shape == "piece") {
        SeededRandom prng(seed ^ 0x5bd1e995ull);
        std::vector<Pt> pts;
        int n = 5 + prng.below(2);
        for (int i = 0; i < n; ++i) {
            double a = i * 2 * kPi / n + prng.range(-0.3, 0.3);
            double r = d * 0.46 * prng.range(0.6, 1.0);
            pts.push_back({x0 + w / 2 + r * std::cos(a), y0 + h / 2 + r * std::sin(a)});
        }
        path = [&cr, pts, d] { roundedPolygon(cr, pts, d * 0.05); };
    } else {
        throw ManifestError("unknown stone shape \"" + shape + "\" (block, rock or piece)");
    }
    glossy(cr, path, x0, y0, w, h, base, d * 0.04);
    cairo_save(cr);
    path();
    cairo_clip(cr);
    // Speckles and facets give the rock its grain.
    for (int i = 0; i < 26; ++i) {
        double px = x0 + rng.range(0.1, 0.9) * w, py = y0 + rng.range(0.15, 0.9) * h;
        cairo_arc(cr, px, py, d * rng.range(0.01, 0.03), 0, 2 * kPi);
        bool light = rng.uniform() < 0.4;
        setColor(cr, (light ? base.shade(0.35) : base.shade(-0.35)).withAlpha(0.55));
        cairo_fill(cr);
    }
    for (int i = 0; i < 3; ++i) {
        double ax = x0 + rng.range(0.2, 0.8) * w, ay = y0 + rng.range(0.45, 0.85) * h;
        cairo_move_to(cr, ax, ay);
        cairo_line_to(cr, ax + rng.range(-0.25, 0.25) * w, ay + rng.range(0.1, 0.3) * h);
        setColor(cr, base.shade(-0.25).withAlpha(0.5));
        cairo_set_line_width(cr, d * 0.02);
        cairo_stroke(cr);
    }
    // Cracks: jagged lines from the edge towards the middle.
    for (int i = 0; i < cracks; ++i) {
        double a = rng.range(0, 2 * kPi);
        double px = x0 + w / 2 + std::cos(a) * w * 0.5, py = y0 + h / 2 + std::sin(a) * h * 0.5;
        cairo_move_to(cr, px, py);
        for (int k = 0; k < 4; ++k) {
            px += (x0 + w / 2 - px) * 0.35 + rng.range(-0.08, 0.08) * d;
            py += (y0 + h / 2 - py) * 0.35 + rng.range(-0.08, 0.08) * d;
            cairo_line_to(cr, px, py);
        }
        setColor(cr, base.shade(-0.7));
        cairo_set_line_width(cr, d * 0.03);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void drawArrow(cairo_t* cr, double x0, double y0, double w, double h, const std::string& direction, const Color& base) {
    cairo_save(cr);
    double cx = x0 + w / 2, cy = y0 + h / 2;
    cairo_translate(cr, cx, cy);
    double angle = 0, lw = w, lh = h;
    if (direction == "up") angle = kPi;
    else if (direction == "left") angle = kPi / 2, lw = h, lh = w;
    else if (direction == "right") angle = -kPi / 2, lw = h, lh = w;
    else if (direction != "down") throw ManifestError("unknown direction \"" + direction + "\" (down, up, left or right)");
    cairo_rotate(cr, angle);
    cairo_translate(cr, -lw / 2, -lh / 2);
    // Pointing down in the local box (0, 0, lw, lh).
    std::vector<Pt> pts = {{lw * 0.32, lh * 0.04}, {lw * 0.68, lh * 0.04}, {lw * 0.68, lh * 0.5},
                           {lw * 0.94, lh * 0.5},  {lw * 0.5, lh * 0.96},  {lw * 0.06, lh * 0.5},
                           {lw * 0.32, lh * 0.5}};
    glossy(cr, [&] { roundedPolygon(cr, pts, std::min(lw, lh) * 0.06); }, 0, 0, lw, lh, base,
           std::min(lw, lh) * 0.05);
    cairo_restore(cr);
}

// --- Icons: flat glyphs with an outline, for buttons -------------------------------------------

// Draws an icon twice: first everything widened in the outline colour, then in the fill colour.
struct Pen {
    cairo_t* cr;
    int pass;  // 0 outline, 1 fill
    Color fill, outline;
    double ow;  // outline width
    void fillPath() {
        if (pass == 0) {
            setColor(cr, outline);
            cairo_set_line_width(cr, ow * 2);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_fill_preserve(cr);
            if (ow > 0) cairo_stroke(cr);
            else cairo_new_path(cr);
        } else {
            setColor(cr, fill);
            cairo_fill(cr);
        }
    }
    void strokePath(double width) {
        setColor(cr, pass == 0 ? outline : fill);
        cairo_set_line_width(cr, pass == 0 ? width + ow * 2 : width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
};

void drawFlatIcon(cairo_t* cr, const FontSet& fonts, const std::string& shape, double x0, double y0, double d,
                  Pen pen) {
    auto X = [&](double u) { return x0 + u * d; };
    auto Y = [&](double v) { return y0 + v * d; };
    auto poly = [&](std::initializer_list<Pt> pts, double r) {
        std::vector<Pt> v;
        for (auto p : pts) v.push_back({X(p.first), Y(p.second)});
        roundedPolygon(cr, v, r * d);
    };
    cairo_new_path(cr);
    if (shape == "sound") {
        poly({{0.12, 0.36}, {0.3, 0.36}, {0.52, 0.16}, {0.52, 0.84}, {0.3, 0.64}, {0.12, 0.64}}, 0.03);
        pen.fillPath();
        for (double r : {0.16, 0.3}) {
            cairo_new_path(cr);
            cairo_arc(cr, X(0.5), Y(0.5), r * d, -kPi / 4, kPi / 4);
            pen.strokePath(d * 0.07);
        }
    } else if (shape == "music") {
        cairo_new_path(cr);
        ellipse(cr, X(0.3), Y(0.76), d * 0.13, d * 0.1);
        ellipse(cr, X(0.72), Y(0.68), d * 0.13, d * 0.1);
        pen.fillPath();
        cairo_new_path(cr);
        poly({{0.38, 0.76}, {0.38, 0.18}, {0.84, 0.08}, {0.84, 0.68}, {0.78, 0.68}, {0.78, 0.26}, {0.44, 0.33},
              {0.44, 0.76}},
             0.01);
        pen.fillPath();
    } else if (shape == "pause") {
        roundedRect(cr, X(0.24), Y(0.18), d * 0.18, d * 0.64, d * 0.05);
        roundedRect(cr, X(0.58), Y(0.18), d * 0.18, d * 0.64, d * 0.05);
        pen.fillPath();
    } else if (shape == "play") {
        poly({{0.28, 0.16}, {0.84, 0.5}, {0.28, 0.84}}, 0.08);
        pen.fillPath();
    } else if (shape == "home") {
        poly({{0.5, 0.12}, {0.9, 0.48}, {0.78, 0.48}, {0.78, 0.86}, {0.22, 0.86}, {0.22, 0.48}, {0.1, 0.48}}, 0.04);
        pen.fillPath();
        if (pen.pass == 1) {
            roundedRect(cr, X(0.42), Y(0.6), d * 0.16, d * 0.26, d * 0.03);
            setColor(cr, pen.outline);
            cairo_fill(cr);
        }
    } else if (shape == "redo") {
        // The undo arrow, mirrored.
        cairo_save(cr);
        cairo_translate(cr, X(0.5), 0);
        cairo_scale(cr, -1, 1);
        cairo_translate(cr, -X(0.5), 0);
        drawFlatIcon(cr, fonts, "undo", x0, y0, d, pen);
        cairo_restore(cr);
    } else if (shape == "undo" || shape == "refresh") {
        bool undo = shape == "undo";
        cairo_new_path(cr);
        if (undo) cairo_arc(cr, X(0.54), Y(0.56), d * 0.26, -kPi * 0.95, kPi * 0.55);
        else cairo_arc(cr, X(0.5), Y(0.52), d * 0.28, -kPi * 0.35, kPi * 1.3);
        pen.strokePath(d * 0.1);
        cairo_new_path(cr);
        if (undo) poly({{0.1, 0.52}, {0.28, 0.24}, {0.44, 0.52}}, 0.03);
        else poly({{0.62, 0.06}, {0.88, 0.2}, {0.64, 0.38}}, 0.03);
        pen.fillPath();
    } else if (shape == "trophy" || shape == "podium") {
        if (shape == "trophy") {
            cairo_new_path(cr);
            cairo_move_to(cr, X(0.24), Y(0.14));
            cairo_line_to(cr, X(0.76), Y(0.14));
            cairo_curve_to(cr, X(0.76), Y(0.5), X(0.64), Y(0.6), X(0.5), Y(0.6));
            cairo_curve_to(cr, X(0.36), Y(0.6), X(0.24), Y(0.5), X(0.24), Y(0.14));
            cairo_close_path(cr);
            roundedRect(cr, X(0.44), Y(0.58), d * 0.12, d * 0.16, 0);
            roundedRect(cr, X(0.3), Y(0.72), d * 0.4, d * 0.12, d * 0.03);
            pen.fillPath();
            for (int side : {-1, 1}) {
                cairo_new_path(cr);
                cairo_arc(cr, X(0.5 + side * 0.28), Y(0.3), d * 0.1, side < 0 ? kPi * 0.5 : -kPi * 0.5,
                          side < 0 ? kPi * 1.5 : kPi * 0.5);
                pen.strokePath(d * 0.06);
            }
        } else {
            roundedRect(cr, X(0.1), Y(0.46), d * 0.26, d * 0.4, d * 0.03);
            roundedRect(cr, X(0.37), Y(0.2), d * 0.26, d * 0.66, d * 0.03);
            roundedRect(cr, X(0.64), Y(0.56), d * 0.26, d * 0.3, d * 0.03);
            pen.fillPath();
        }
    } else if (shape == "star") {
        roundedPolygon(cr, starPoints(X(0.5), Y(0.54), d * 0.44, d * 0.19, 5, 0), d * 0.03);
        pen.fillPath();
    } else if (shape == "close" || shape == "plus") {
        cairo_save(cr);
        cairo_translate(cr, X(0.5), Y(0.5));
        if (shape == "close") cairo_rotate(cr, kPi / 4);
        roundedRect(cr, -d * 0.38, -d * 0.08, d * 0.76, d * 0.16, d * 0.05);
        roundedRect(cr, -d * 0.08, -d * 0.38, d * 0.16, d * 0.76, d * 0.05);
        cairo_restore(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        pen.fillPath();
    } else if (shape == "minus") {
        roundedRect(cr, X(0.12), Y(0.42), d * 0.76, d * 0.16, d * 0.05);
        pen.fillPath();
    } else if (shape == "check") {
        cairo_move_to(cr, X(0.18), Y(0.52));
        cairo_line_to(cr, X(0.42), Y(0.76));
        cairo_line_to(cr, X(0.84), Y(0.26));
        pen.strokePath(d * 0.14);
    } else if (shape == "menu") {
        for (double v : {0.24, 0.46, 0.68}) roundedRect(cr, X(0.14), Y(v), d * 0.72, d * 0.12, d * 0.05);
        pen.fillPath();
    } else if (shape == "tap" || shape == "tap2") {
        // A fingertip with the ripples of one tap or two.
        cairo_arc(cr, X(0.5), Y(0.6), d * 0.12, 0, 2 * kPi);
        pen.fillPath();
        int rings = shape == "tap" ? 1 : 2;
        for (int i = 0; i < rings; ++i) {
            cairo_new_path(cr);
            cairo_arc(cr, X(0.5), Y(0.6), d * (0.22 + 0.12 * i), -kPi * 0.95, -kPi * 0.05);
            pen.strokePath(d * 0.06);
        }
    } else if (shape == "question") {
        TextStyle st;
        st.fill = pen.pass == 0 ? pen.outline : pen.fill;
        st.outline = pen.outline;
        st.outlineWidth = pen.pass == 0 ? pen.ow : 0;
        drawText(cr, fonts, "?", X(0), Y(0.05), d, d * 0.9, st);
    } else if (isShape(shape)) {
        shapePath(cr, shape, X(0.1), Y(0.1), d * 0.8, 7);
        pen.fillPath();
    } else if (shape.rfind("arrow_", 0) == 0) {
        std::string dir = shape.substr(6);
        double angle = dir == "down" ? 0 : dir == "up" ? kPi : dir == "left" ? kPi / 2 : -kPi / 2;
        if (dir != "down" && dir != "up" && dir != "left" && dir != "right")
            throw ManifestError("unknown icon \"" + shape + "\"");
        cairo_save(cr);
        cairo_translate(cr, X(0.5), Y(0.5));
        cairo_rotate(cr, angle);
        std::vector<Pt> pts = {{-0.14 * d, -0.4 * d}, {0.14 * d, -0.4 * d}, {0.14 * d, 0.0},   {0.36 * d, 0.0},
                               {0.0, 0.4 * d},        {-0.36 * d, 0.0},     {-0.14 * d, 0.0}};
        roundedPolygon(cr, pts, d * 0.04);
        cairo_restore(cr);
        pen.fillPath();
    } else {
        throw ManifestError("unknown icon \"" + shape + "\"");
    }
}

// Icons that carry their own colours rather than a flat fill.
bool isColourIcon(const std::string& shape) {
    return shape == "coin" || shape == "hammer" || shape == "rocket" || shape == "palette" || shape == "stone" ||
           shape == "tiles";
}

const Color kTileColours[6] = {rgb("#ffcf3a"), rgb("#b65cff"), rgb("#3fa4ff"),
                               rgb("#4fd65b"), rgb("#ff4a5f"), rgb("#8e99a6")};
const char* kTileShapes[6] = {"circle", "diamond", "square", "triangle", "heart", "rock"};

void drawTile(cairo_t* cr, int kind, double x0, double y0, double d, const Color& base, std::uint64_t seed);

void drawColourIcon(cairo_t* cr, const FontSet& fonts, const std::string& shape, double x0, double y0, double d) {
    if (shape == "coin") drawCoin(cr, fonts, x0, y0, d, rgb("#ffc83a"), "");
    else if (shape == "hammer") drawHammer(cr, x0, y0, d, -35, rgb("#a9b6c6"), rgb("#c0803f"));
    else if (shape == "rocket") drawRocket(cr, x0, y0, d, 35, rgb("#ff4a5f"), rgb("#eef2f8"), true);
    else if (shape == "stone") drawStone(cr, "rock", x0, y0, d, d, rgb("#8e99a6"), 1, 11);
    else if (shape == "tiles") {
        // Four small tiles: the block recolour.
        for (int i = 0; i < 4; ++i)
            drawTile(cr, i, x0 + (i % 2) * d * 0.5, y0 + (i / 2) * d * 0.5, d * 0.5, kTileColours[i], 3);
    } else {  // palette
        auto blob = [&] {
            cairo_new_sub_path(cr);
            cairo_move_to(cr, x0 + d * 0.5, y0 + d * 0.08);
            cairo_curve_to(cr, x0 + d * 0.96, y0 + d * 0.08, x0 + d * 1.0, y0 + d * 0.6, x0 + d * 0.78, y0 + d * 0.7);
            cairo_curve_to(cr, x0 + d * 0.6, y0 + d * 0.78, x0 + d * 0.72, y0 + d * 0.92, x0 + d * 0.5, y0 + d * 0.92);
            cairo_curve_to(cr, x0 + d * 0.14, y0 + d * 0.92, x0 + d * 0.04, y0 + d * 0.66, x0 + d * 0.06, y0 + d * 0.46);
            cairo_curve_to(cr, x0 + d * 0.08, y0 + d * 0.2, x0 + d * 0.26, y0 + d * 0.08, x0 + d * 0.5, y0 + d * 0.08);
            cairo_close_path(cr);
        };
        glossy(cr, blob, x0, y0, d, d, rgb("#f3dcb2"), d * 0.03);
        const double spots[5][2] = {{0.3, 0.3}, {0.52, 0.22}, {0.72, 0.34}, {0.24, 0.56}, {0.44, 0.72}};
        for (int i = 0; i < 5; ++i) {
            cairo_arc(cr, x0 + spots[i][0] * d, y0 + spots[i][1] * d, d * 0.075, 0, 2 * kPi);
            setColor(cr, kTileColours[i]);
            cairo_fill_preserve(cr);
            setColor(cr, kTileColours[i].shade(-0.5));
            cairo_set_line_width(cr, d * 0.015);
            cairo_stroke(cr);
        }
    }
}

void drawIcon(cairo_t* cr, const FontSet& fonts, const std::string& shape, double x0, double y0, double d,
              const Color& fill, const Color& outline, double ow) {
    if (isColourIcon(shape)) {
        drawColourIcon(cr, fonts, shape, x0, y0, d);
        return;
    }
    for (int pass = 0; pass < 2; ++pass) {
        cairo_save(cr);
        drawFlatIcon(cr, fonts, shape, x0, y0, d, Pen{cr, pass, fill, outline, ow});
        cairo_restore(cr);
    }
}

// The "off" mark: a red slash with an outline.
void drawSlash(cairo_t* cr, double x0, double y0, double d) {
    for (int pass = 0; pass < 2; ++pass) {
        cairo_move_to(cr, x0 + d * 0.16, y0 + d * 0.84);
        cairo_line_to(cr, x0 + d * 0.84, y0 + d * 0.16);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, d * (pass == 0 ? 0.2 : 0.11));
        if (pass == 0) cairo_set_source_rgba(cr, 1, 1, 1, 1);
        else setColor(cr, rgb("#e8283c"));
        cairo_stroke(cr);
    }
}

void drawTile(cairo_t* cr, int kind, double x0, double y0, double d, const Color& base, std::uint64_t seed) {
    const std::string shape = kTileShapes[kind];
    double m = d * 0.05;
    double in = d - 2 * m;
    auto path = [&] { shapePath(cr, shape, x0 + m, y0 + m, in, seed); };
    glossy(cr, path, x0 + m, y0 + m, in, in, base, d * 0.04);
    if (kind == 5) {
        // The stone: grain and a crack over the glossy grey.
        cairo_save(cr);
        path();
        cairo_clip(cr);
        SeededRandom rng(seed);
        for (int i = 0; i < 18; ++i) {
            cairo_arc(cr, x0 + rng.range(0.15, 0.85) * d, y0 + rng.range(0.2, 0.85) * d, d * rng.range(0.012, 0.03), 0,
                      2 * kPi);
            setColor(cr, (rng.uniform() < 0.4 ? base.shade(0.4) : base.shade(-0.4)).withAlpha(0.6));
            cairo_fill(cr);
        }
        cairo_move_to(cr, x0 + d * 0.7, y0 + d * 0.12);
        cairo_line_to(cr, x0 + d * 0.6, y0 + d * 0.34);
        cairo_line_to(cr, x0 + d * 0.68, y0 + d * 0.46);
        cairo_line_to(cr, x0 + d * 0.56, y0 + d * 0.64);
        setColor(cr, base.shade(-0.65));
        cairo_set_line_width(cr, d * 0.03);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

// --- The styles ----------------------------------------------------------------------------------

// What a picture style draws with. A style unpacks it into the short names Cairo code reads
// best in: cr, fonts, p, w, h, d and seed.
struct Canvas {
    cairo_t* context;       // of a new, transparent surface of width × height pixels
    const FontSet& fonts;
    Params& keys;           // the entry's keys, each read once
    int width, height;
    double side;            // the shorter of width and height
    std::uint64_t seed;     // for anything random: the entry's "seed", else a hash of its name
};

void styleBackground(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    Color top = p.color("top", rgb("#081233"));
    Color bottom = p.color("bottom", rgb("#1b2d6b"));
    CairoPattern g(cairo_pattern_create_linear(0, 0, 0, h));
    addStop(g, 0, top);
    if (auto mid = p.optionalColor("middle")) addStop(g, 0.55, *mid);
    addStop(g, 1, bottom);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    SeededRandom rng(seed);
    // Soft out-of-focus lights.
    Color glowColour = p.color("glow", rgb("#5d8cff"));
    int bokeh = p.integer("bokeh", 14);
    for (int i = 0; i < bokeh; ++i) {
        double x = rng.range(0, w), y = rng.range(0, h), r = rng.range(0.06, 0.22) * w;
        CairoPattern rg(cairo_pattern_create_radial(x, y, 0, x, y, r));
        addStop(rg, 0, glowColour.withAlpha(rng.range(0.05, 0.14)));
        addStop(rg, 1, glowColour.withAlpha(0));
        cairo_set_source(cr, rg);
        cairo_arc(cr, x, y, r, 0, 2 * kPi);
        cairo_fill(cr);
    }
    // Faint tiles drifting in the background.
    int shapes = p.integer("shapes", 0);
    for (int i = 0; i < shapes; ++i) {
        double d = rng.range(0.08, 0.16) * w, x = rng.range(-0.05, 1.0) * w, y = rng.range(-0.05, 1.0) * h;
        int kind = i % 5;
        cairo_save(cr);
        cairo_translate(cr, x + d / 2, y + d / 2);
        cairo_rotate(cr, rng.range(-0.5, 0.5));
        cairo_push_group(cr);
        drawTile(cr, kind, -d / 2, -d / 2, d, kTileColours[kind], 1);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, p.number("shape_alpha", 0.12));
        cairo_restore(cr);
    }
    // Stars: small dots, a few with a twinkle cross.
    int stars = p.integer("stars", 120);
    for (int i = 0; i < stars; ++i) {
        double x = rng.range(0, w), y = rng.range(0, h * 0.9), r = rng.range(0.5, 1.8);
        double a = rng.range(0.25, 0.9);
        cairo_arc(cr, x, y, r, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 0.85, 0.92, 1, a);
        cairo_fill(cr);
        if (rng.uniform() < 0.08) {
            roundedPolygon(cr, starPoints(x, y, r * 5, r * 0.6, 4, 0), 0);
            cairo_set_source_rgba(cr, 0.9, 0.95, 1, a * 0.8);
            cairo_fill(cr);
        }
    }
    // Vignette.
    double vignette = p.number("vignette", 0.35);
    if (vignette > 0) {
        double r = std::hypot(w, h) / 2;
        CairoPattern vg(cairo_pattern_create_radial(w / 2.0, h / 2.0, r * 0.45, w / 2.0, h / 2.0, r));
        cairo_pattern_add_color_stop_rgba(vg, 0, 0, 0, 0.03, 0);
        cairo_pattern_add_color_stop_rgba(vg, 1, 0, 0, 0.03, vignette);
        cairo_set_source(cr, vg);
        cairo_paint(cr);
    }
    std::string title = p.text("title", "");
    if (!title.empty()) {
        TextStyle st;
        st.fill = p.color("title_color", rgb("#fff4c2"));
        st.fill2 = p.color("title_color2", rgb("#ffb03a"));
        st.outline = p.color("title_outline", rgb("#2a1a5e"));
        st.outlineWidth = w * 0.012;
        st.shadow = true;
        double ty = p.number("title_y", 0.28);
        drawText(cr, fonts, title, w * 0.06, h * ty - w * 0.1, w * 0.88, w * 0.2, st);
    }
    std::string subtitle = p.text("subtitle", "");
    if (!subtitle.empty()) {
        TextStyle st;
        st.fill = p.color("subtitle_color", rgb("#cfe0ff"));
        st.outline = rgb("#101a40");
        st.outlineWidth = w * 0.005;
        double sy = p.number("subtitle_y", 0.36);
        drawText(cr, fonts, subtitle, w * 0.1, h * sy - w * 0.035, w * 0.8, w * 0.07, st);
    }
}

void styleButton(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    Color base = p.color("color", rgb("#3fa4ff"));
    bool off = p.flag("off", false);
    bool pressed = p.flag("pressed", false);
    if (off) base = rgb("#8792a6");
    if (pressed) base = base.shade(-0.18);
    std::string label = p.text("label", "");
    std::string icon = p.text("icon", "");
    Color textColor = p.color("text_color", rgb("#ffffff"));
    Color textOutline = p.color("text_outline", base.shade(-0.62));
    bool round = p.flag("round", false);
    double radius = p.number("radius", round ? d / 2 : d * 0.3);
    double m = d * 0.04, lip = d * 0.07;
    double bx = m, by = m + (pressed ? lip * 0.6 : 0), bw = w - 2 * m, bh = h - 2 * m - lip;
    auto body = [&](double dy) {
        if (round && w == h) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, bx + bw / 2, by + dy + bh / 2, std::min(bw, bh) / 2, 0, 2 * kPi);
            cairo_close_path(cr);
        } else {
            roundedRect(cr, bx, by + dy, bw, bh, radius);
        }
    };
    // Lip (the button's side), then the face.
    cairo_new_path(cr);
    body(pressed ? lip * 0.4 : lip);
    setColor(cr, base.shade(-0.5));
    cairo_fill(cr);
    cairo_new_path(cr);
    body(0);
    CairoPattern g(cairo_pattern_create_linear(0, by, 0, by + bh));
    addStop(g, 0, base.shade(0.38));
    addStop(g, 0.55, base);
    addStop(g, 1, base.shade(-0.15));
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    setColor(cr, base.shade(-0.55));
    cairo_set_line_width(cr, d * 0.035);
    cairo_stroke(cr);
    // Gloss over the top half.
    cairo_save(cr);
    body(0);
    cairo_clip(cr);
    roundedRect(cr, bx + bw * 0.06, by + bh * 0.06, bw * 0.88, bh * 0.42, radius * 0.8);
    CairoPattern gl(cairo_pattern_create_linear(0, by, 0, by + bh * 0.5));
    cairo_pattern_add_color_stop_rgba(gl, 0, 1, 1, 1, 0.5);
    cairo_pattern_add_color_stop_rgba(gl, 1, 1, 1, 1, 0.06);
    cairo_set_source(cr, gl);
    cairo_fill(cr);
    cairo_restore(cr);

    double pad = bh * 0.16;
    double cx = bx + pad, cw = bw - 2 * pad, cy = by + pad, ch = bh - 2 * pad;
    if (!icon.empty()) {
        double is = label.empty() ? std::min(cw, ch) * p.number("icon_scale", 0.9) : ch;
        double ix = label.empty() ? bx + (bw - is) / 2 : cx;
        double iy = by + (bh - is) / 2;
        drawIcon(cr, fonts, icon, ix, iy, is, p.color("icon_color", textColor), textOutline, is * 0.05);
        if (off) drawSlash(cr, ix, iy, is);
        if (!label.empty()) {
            cx += is + pad * 0.5;
            cw -= is + pad * 0.5;
        }
    }
    if (!label.empty()) {
        TextStyle st;
        st.fill = textColor;
        st.outline = textOutline;
        st.outlineWidth = ch * 0.07;
        st.shadow = false;
        drawText(cr, fonts, label, cx, cy + ch * 0.08, cw, ch * 0.84, st);
    }
}

void stylePanel(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    Color base = p.color("color", rgb("#1f3a7acc"));
    Color base2 = p.color("color2", base.shade(-0.35));
    Color border = p.color("border", rgb("#8fb8ff"));
    double bw = p.number("border_width", std::max(2.0, d * 0.025));
    double r = p.number("radius", d * 0.1);
    double inset = bw / 2 + 1;
    roundedRect(cr, inset, inset, w - 2 * inset, h - 2 * inset, r);
    CairoPattern g(cairo_pattern_create_linear(0, 0, 0, h));
    addStop(g, 0, base);
    addStop(g, 1, base2);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    if (bw > 0) {
        setColor(cr, border);
        cairo_set_line_width(cr, bw);
        cairo_stroke(cr);
        roundedRect(cr, inset + bw * 1.5, inset + bw * 1.5, w - 2 * (inset + bw * 1.5), h - 2 * (inset + bw * 1.5),
                    std::max(0.0, r - bw * 1.5));
        cairo_set_source_rgba(cr, 1, 1, 1, 0.14);
        cairo_set_line_width(cr, std::max(1.0, bw * 0.4));
        cairo_stroke(cr);
    } else {
        cairo_new_path(cr);
    }
    if (p.flag("shine", true)) {
        cairo_save(cr);
        roundedRect(cr, inset, inset, w - 2 * inset, h - 2 * inset, r);
        cairo_clip(cr);
        CairoPattern s(cairo_pattern_create_linear(0, 0, 0, std::min<double>(h, d * 0.5)));
        cairo_pattern_add_color_stop_rgba(s, 0, 1, 1, 1, 0.14);
        cairo_pattern_add_color_stop_rgba(s, 1, 1, 1, 1, 0);
        cairo_set_source(cr, s);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    std::string title = p.text("title", "");
    if (!title.empty()) {
        TextStyle st;
        st.fill = p.color("title_color", rgb("#fff4c2"));
        st.fill2 = rgb("#ffc44a");
        st.outline = rgb("#1a2350");
        double th = p.number("title_height", std::min(h * 0.16, 70.0));
        st.outlineWidth = th * 0.07;
        drawText(cr, fonts, title, w * 0.08, bw * 2 + th * 0.2, w * 0.84, th, st);
    }
}

void styleParticle(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    std::string kind = p.requiredText("kind");
    Color c = p.color("color", rgb("#ffffff"));
    double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0;
    auto radial = [&](std::initializer_list<std::pair<double, double>> stops) {
        CairoPattern rg(cairo_pattern_create_radial(cx, cy, 0, cx, cy, r));
        for (auto [at, a] : stops) addStop(rg, at, c.withAlpha(c.a * a));
        cairo_set_source(cr, rg);
        cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
        cairo_fill(cr);
    };
    if (kind == "glow") {
        radial({{0, 1}, {0.2, 0.8}, {0.45, 0.35}, {0.7, 0.1}, {1, 0}});
    } else if (kind == "spark") {
        radial({{0, 1}, {0.18, 0.95}, {0.35, 0.45}, {0.6, 0.12}, {1, 0}});
    } else if (kind == "ring") {
        radial({{0, 0}, {0.55, 0.05}, {0.78, 0.9}, {0.88, 0.5}, {1, 0}});
    } else if (kind == "star" || kind == "twinkle") {
        radial({{0, 0.9}, {0.25, 0.35}, {0.55, 0.05}, {1, 0}});
        int points = kind == "star" ? 5 : 4;
        double inner = kind == "star" ? 0.42 : 0.12;
        roundedPolygon(cr, starPoints(cx, cy + (points == 5 ? r * 0.05 : 0), r * 0.95, r * 0.95 * inner, points, 0),
                       r * 0.04);
        CairoPattern rg(cairo_pattern_create_radial(cx, cy, 0, cx, cy, r));
        addStop(rg, 0, c);
        addStop(rg, 1, c.withAlpha(c.a * 0.55));
        cairo_set_source(cr, rg);
        cairo_fill(cr);
    } else if (kind == "rays") {
        radial({{0, 1}, {0.2, 0.5}, {0.5, 0.08}, {1, 0}});
        for (int i = 0; i < 8; ++i) {
            double a = i * kPi / 4;
            double len = (i % 2 == 0) ? r : r * 0.6;
            cairo_move_to(cr, cx, cy);
            cairo_line_to(cr, cx + std::cos(a) * len, cy + std::sin(a) * len);
        }
        CairoPattern rg(cairo_pattern_create_radial(cx, cy, 0, cx, cy, r));
        addStop(rg, 0, c.withAlpha(c.a * 0.9));
        addStop(rg, 1, c.withAlpha(0));
        cairo_set_source(cr, rg);
        cairo_set_line_width(cr, std::max(1.5, r * 0.08));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    } else {
        p.fail("unknown particle kind \"" + kind + "\" (glow, spark, ring, star, twinkle or rays)");
    }
}

void styleStreak(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    Color c = p.color("color", rgb("#ffe27a"));
    // A comet pointing up: bright round head at the top, tail fading out downwards.
    auto shape = [&](double width) {
        double hw = width / 2, cx = w / 2.0;
        cairo_new_path(cr);
        cairo_arc(cr, cx, hw, hw, kPi, 0);
        cairo_curve_to(cr, cx + hw, h * 0.4, cx + hw * 0.2, h * 0.8, cx, h);
        cairo_curve_to(cr, cx - hw * 0.2, h * 0.8, cx - hw, h * 0.4, cx - hw, hw);
        cairo_close_path(cr);
    };
    shape(w);
    CairoPattern outer(cairo_pattern_create_linear(0, 0, 0, h));
    addStop(outer, 0, c.withAlpha(0.55));
    addStop(outer, 1, c.withAlpha(0));
    cairo_set_source(cr, outer);
    cairo_fill(cr);
    shape(w * 0.5);
    CairoPattern core(cairo_pattern_create_linear(0, 0, 0, h));
    cairo_pattern_add_color_stop_rgba(core, 0, 1, 1, 1, 1);
    addStop(core, 0.2, c);
    addStop(core, 1, c.withAlpha(0));
    cairo_set_source(cr, core);
    cairo_fill(cr);
}

void styleTile(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    int kind = p.integer("kind", -1);
    if (kind < 0 || kind > 5) p.fail("\"kind\" must be 0 to 5");
    Color base = p.color("color", kTileColours[kind]);
    double scale = p.number("scale", 1.0);
    double td = d * scale;
    if (auto halo = p.optionalColor("halo")) {
        CairoPattern rg(cairo_pattern_create_radial(w / 2.0, h / 2.0, td * 0.3, w / 2.0, h / 2.0, d / 2));
        addStop(rg, 0, *halo);
        addStop(rg, 1, halo->withAlpha(0));
        cairo_set_source(cr, rg);
        cairo_paint(cr);
    }
    drawTile(cr, kind, (w - td) / 2, (h - td) / 2, td, base, seed);
}

void styleCell(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    Color c = p.color("color", rgb("#24336a"));
    Color border = p.color("border", c.shade(0.15));
    double r = p.number("radius", 0);
    roundedRect(cr, 0, 0, w, h, r);
    setColor(cr, c);
    cairo_fill(cr);
    double bw = p.number("border_width", 1.5);
    if (bw > 0) {
        roundedRect(cr, bw / 2, bw / 2, w - bw, h - bw, std::max(0.0, r - bw / 2));
        setColor(cr, border);
        cairo_set_line_width(cr, bw);
        cairo_stroke(cr);
    }
}

void styleBar(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    Color c = p.color("color", rgb("#9cc8ff"));
    Color c2 = p.color("color2", c.shade(-0.4));
    double r = p.number("radius", h / 2.0);
    roundedRect(cr, 0.5, 0.5, w - 1, h - 1, r);
    CairoPattern g(cairo_pattern_create_linear(0, 0, 0, h));
    addStop(g, 0, c.shade(0.45));
    addStop(g, 0.45, c);
    addStop(g, 1, c2);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    setColor(cr, c2.shade(-0.4));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void styleMask(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    setColor(cr, p.color("color", rgb("#000000a0")));
    cairo_paint(cr);
}

void styleText(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    TextStyle st;
    st.fill = p.color("color", rgb("#ffffff"));
    st.fill2 = p.optionalColor("color2");
    st.outline = p.color("outline", rgb("#1a2350"));
    st.outlineWidth = p.number("outline_width", h * 0.07);
    st.shadow = p.flag("shadow", true);
    st.bold = p.flag("bold", true);
    st.align = p.text("align", "center");
    if (st.align != "center" && st.align != "left" && st.align != "right")
        p.fail("\"align\" must be center, left or right");
    drawText(cr, fonts, p.requiredText("text"), 0, 0, w, h, st);
}

void styleIcon(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    std::string shape = p.requiredText("shape");
    Color fill = p.color("color", rgb("#ffffff"));
    Color outline = p.color("outline", rgb("#1b2447"));
    double box = d;
    double x0 = (w - box) / 2, y0 = (h - box) / 2;
    if (auto bg = p.optionalColor("background")) {
        glossy(cr, [&] { cairo_arc(cr, w / 2.0, h / 2.0, box * 0.46, 0, 2 * kPi); }, x0 + box * 0.04,
               y0 + box * 0.04, box * 0.92, box * 0.92, *bg, box * 0.035);
        x0 += box * 0.2, y0 += box * 0.2, box *= 0.6;
    }
    drawIcon(cr, fonts, shape, x0, y0, box, fill, outline, p.number("outline_width", box * 0.06));
    if (p.flag("off", false)) drawSlash(cr, x0, y0, box);
}

void styleBadge(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    Color c = p.color("color", rgb("#ff4a5f"));
    Color border = p.color("border", rgb("#ffffff"));
    double bw = d * 0.1;
    glossy(cr, [&] { roundedRect(cr, bw / 2 + 0.5, bw / 2 + 0.5, w - bw - 1, h - bw - 1, (d - bw) / 2); },
           0, 0, w, h, c, 0, false);
    roundedRect(cr, bw / 2 + 0.5, bw / 2 + 0.5, w - bw - 1, h - bw - 1, (d - bw) / 2);
    setColor(cr, border);
    cairo_set_line_width(cr, bw);
    cairo_stroke(cr);
    std::string label = p.text("label", "");
    if (!label.empty()) {
        TextStyle st;
        st.fill = p.color("text_color", rgb("#ffffff"));
        st.outline = c.shade(-0.6);
        st.outlineWidth = d * 0.05;
        drawText(cr, fonts, label, bw, bw, w - 2 * bw, h - 2 * bw, st);
    }
}

void styleCoin(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    drawCoin(cr, fonts, (w - d) / 2, (h - d) / 2, d, p.color("color", rgb("#ffc83a")), p.text("label", ""));
}

void styleHammer(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    drawHammer(cr, (w - d) / 2, (h - d) / 2, d, p.number("angle", -35), p.color("color", rgb("#a9b6c6")),
               p.color("handle", rgb("#c0803f")));
}

void styleRocket(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    drawRocket(cr, (w - d) / 2, (h - d) / 2, d, p.number("angle", 0), p.color("color", rgb("#ff4a5f")),
               p.color("body", rgb("#eef2f8")), p.flag("flame", true));
}

void styleStone(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    drawStone(cr, p.text("shape", "block"), 0, 0, w, h, p.color("color", rgb("#8e99a6")), p.integer("cracks", 0),
              seed);
}

void styleArrow(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    drawArrow(cr, 0, 0, w, h, p.text("direction", "down"), p.color("color", rgb("#ffcf3a")));
}

void styleStar(const Canvas& canvas) {
    const auto& [cr, fonts, p, w, h, d, seed] = canvas;
    int points = p.integer("points", 5);
    if (points < 3 || points > 12) p.fail("\"points\" must be 3 to 12");
    double inner = p.number("inner", 0.45);
    Color c = p.color("color", rgb("#ffcf3a"));
    auto pts = starPoints(w / 2.0, h / 2.0 + d * 0.03, d * 0.47, d * 0.47 * inner, points, 0);
    glossy(cr, [&] { roundedPolygon(cr, pts, d * 0.04); }, 0, 0, w, h, c, d * 0.04);
}

// A digit atlas: one cell per character, side by side; its size comes from its keys.
CairoSurface paintDigits(const FontSet& fonts, Params& p) {
    std::vector<double> cell = p.numbers("cell", {});
    if (cell.size() != 2 || cell[0] < 4 || cell[1] < 4) p.fail("\"cell\" [width, height] is required");
    std::string chars = p.text("chars", "0123456789");
    if (chars.empty()) p.fail("\"chars\" is empty");
    for (std::size_t i = 1; i < chars.size(); ++i) {
        if (chars[i] != chars[i - 1] + 1) p.fail("\"chars\" must be consecutive characters (like \"0123456789:\")");
    }
    const int cw = static_cast<int>(cell[0]), ch = static_cast<int>(cell[1]);
    const int w = cw * static_cast<int>(chars.size());
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, ch));
    CairoContext cr(cairo_create(surface));
    Color fill = p.color("color", rgb("#fff2a8"));
    Color fill2 = p.color("color2", rgb("#ff9a1f"));
    Color outline = p.color("outline", rgb("#5a2300"));
    double ow = p.number("outline_width", ch * 0.07);
    double boxH = p.number("box_height", ch);
    double glyphH = p.number("glyph_height", boxH * 0.72);
    fonts.select(cr, true, 100);
    cairo_text_extents_t ref;
    cairo_text_extents(cr, "0", &ref);
    double size = 100 * glyphH / ref.height;
    // Every glyph fits its cell with the outline around it.
    for (char c : chars) {
        char s[2] = {c, 0};
        cairo_text_extents_t e;
        cairo_text_extents(cr, s, &e);
        if (e.width > 0) size = std::min(size, 100 * (cw - 2 * ow - 1) / e.width);
    }
    fonts.select(cr, true, size);
    cairo_text_extents(cr, "0", &ref);
    const double baseline = boxH / 2 + ref.height / 2;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char s[2] = {chars[i], 0};
        cairo_text_extents_t e;
        cairo_text_extents(cr, s, &e);
        double x = cw * static_cast<double>(i) + cw / 2.0 - (e.x_bearing + e.width / 2);
        cairo_save(cr);
        cairo_rectangle(cr, cw * static_cast<double>(i), 0, cw, ch);
        cairo_clip(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, x, baseline);
        cairo_text_path(cr, s);
        setColor(cr, outline);
        cairo_set_line_width(cr, ow * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
        CairoPattern g(cairo_pattern_create_linear(0, baseline - ref.height, 0, baseline));
        addStop(g, 0, fill);
        addStop(g, 1, fill2);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        // A thin shine on the upper part of the glyph.
        cairo_move_to(cr, x, baseline);
        cairo_text_path(cr, s);
        cairo_clip(cr);
        cairo_rectangle(cr, cw * static_cast<double>(i), baseline - ref.height, cw, ref.height * 0.35);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    return surface;
}

using Style = void (*)(const Canvas&);

// The picture styles of the manifest by name ("digits", which sizes its own picture, apart).
constexpr struct {
    std::string_view name;
    Style paint;
} kStyles[] = {
    {"background", styleBackground},
    {"tile", styleTile},
    {"cell", styleCell},
    {"bar", styleBar},
    {"mask", styleMask},
    {"button", styleButton},
    {"panel", stylePanel},
    {"text", styleText},
    {"icon", styleIcon},
    {"badge", styleBadge},
    {"particle", styleParticle},
    {"coin", styleCoin},
    {"hammer", styleHammer},
    {"rocket", styleRocket},
    {"stone", styleStone},
    {"arrow", styleArrow},
    {"star", styleStar},
    {"streak", styleStreak},
};

}  // namespace

CairoSurface Painter::paint(const ArtEntry& entry, Params& p) const {
    const std::uint64_t seed = p.has("seed") ? static_cast<std::uint64_t>(p.integer("seed", 0))
                                             : SeededRandom::hashName(entry.name);
    try {
        if (entry.style == "digits") return paintDigits(fonts_, p);
        const int w = entry.width, h = entry.height;
        CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        CairoContext cr(cairo_create(surface));
        auto style = std::find_if(std::begin(kStyles), std::end(kStyles),
                                  [&](const auto& s) { return s.name == entry.style; });
        if (style == std::end(kStyles)) p.fail("style \"" + entry.style + "\" is not a picture style");
        style->paint(Canvas{cr, fonts_, p, w, h, static_cast<double>(std::min(w, h)), seed});
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
            throw ManifestError(p.where() + ": drawing failed: " + cairo_status_to_string(cairo_status(cr)));
        return surface;
    } catch (const ManifestError& e) {
        std::string msg = e.what();
        if (msg.rfind(p.where(), 0) == 0) throw;
        throw ManifestError(p.where() + ": " + msg);
    }
}

}  // namespace assetgen
