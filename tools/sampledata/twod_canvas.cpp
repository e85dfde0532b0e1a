// SPDX-License-Identifier: GPL-2.0-or-later
// The drawing canvas of the 2D art.
#include "tools/sampledata/twod_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// width and height are pixel sizes here, and scale stays 1.
canvas::canvas(int w, int h, uint8_t fill_colour) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill_colour) {}

// The stored size is the enlarged one: w = 100 with s = 3 gives width 300. Drawing calls take
// picture coordinates and multiply them by scale.
canvas::canvas(int w, int h, uint8_t fill_colour, int s)
    : width(w * s), height(h * s), scale(s), pixels(static_cast<size_t>(w * s) * static_cast<size_t>(h * s), fill_colour)
{
}

// Each picture pixel becomes scale x scale canvas pixels, and put clips anything outside the
// canvas. A w or h of 0 or less draws nothing.
void canvas::fill(int x, int y, int w, int h, uint8_t c)
{
    for (int yy = y * scale; yy < (y + h) * scale; ++yy)
        for (int xx = x * scale; xx < (x + w) * scale; ++xx) put(xx, yy, c);
}

// The four one-wide strips overlap at the corners, so each corner is painted twice in the same
// colour.
void canvas::frame(int x, int y, int w, int h, uint8_t c)
{
    fill(x, y, w, 1, c);
    fill(x, y + h - 1, w, 1, c);
    fill(x, y, 1, h, c);
    fill(x + w - 1, y, 1, h, c);
}

// Ring t is inset by t on each side. Light is painted before dark, so dark wins at the top-right
// and bottom-left corners.
void canvas::bevel(int x, int y, int w, int h, uint8_t light, uint8_t dark, uint8_t face, int thickness)
{
    fill(x, y, w, h, face);
    for (int t = 0; t < thickness; ++t) {
        fill(x + t, y + t, w - 2 * t, 1, light);
        fill(x + t, y + t, 1, h - 2 * t, light);
        fill(x + t, y + h - 1 - t, w - 2 * t, 1, dark);
        fill(x + w - 1 - t, y + t, 1, h - 2 * t, dark);
    }
}

void canvas::line(int x0, int y0, int x1, int y1, uint8_t c)
{
    // This runs Bresenham over the enlarged pixel centres and stamps a scale x scale square at
    // each step, so slopes stay smooth at high resolution. For scale 3, point (2, 0) maps to
    // centre (7, 1), and its square covers x 6..8 and y 0..2.
    if (scale != 1) {
        // The same line through the enlarged pixels' centres, as wide as one
        // of the picture's pixels.
        const int half = scale / 2;
        const int s = scale;
        int px0 = x0 * s + half, py0 = y0 * s + half;
        const int px1 = x1 * s + half, py1 = y1 * s + half;
        const int dx = std::abs(px1 - px0), dy = -std::abs(py1 - py0);
        const int sx = px0 < px1 ? 1 : -1, sy = py0 < py1 ? 1 : -1;
        // dy is negative, so err = dx + dy covers all octants. e2 >= dy steps in x and e2 <= dx
        // steps in y; a diagonal step does both. Both endpoints are drawn.
        int err = dx + dy;
        for (;;) {
            for (int yy = py0 - half; yy < py0 - half + s; ++yy)
                for (int xx = px0 - half; xx < px0 - half + s; ++xx) put(xx, yy, c);
            if (px0 == px1 && py0 == py1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                px0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                py0 += sy;
            }
        }
        return;
    }
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void canvas::disc(double cx, double cy, double r, uint8_t c) { ellipse(cx, cy, r, r, c); }

// Pixel centres are tested against the normalised equation over the bounding box, in enlarged
// pixels. For a disc of r = 1 at (5, 5), the centres 4.5 and 5.5 give u² + v² = 0.5, so four
// pixels are filled.
void canvas::ellipse(double cx, double cy, double rx, double ry, uint8_t c)
{
    if (rx <= 0 || ry <= 0) return;
    cx *= scale;
    cy *= scale;
    rx *= scale;
    ry *= scale;
    for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
        for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
            const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
            if (u * u + v * v <= 1.0) put(x, y, c);
        }
}

// A pixel is painted when the distance from its centre lies between r0 and r1, both inclusive. An
// r0 larger than r1 paints nothing.
void canvas::ring(double cx, double cy, double r0, double r1, uint8_t c)
{
    cx *= scale;
    cy *= scale;
    r0 *= scale;
    r1 *= scale;
    for (int y = static_cast<int>(std::floor(cy - r1)); y <= static_cast<int>(std::ceil(cy + r1)); ++y)
        for (int x = static_cast<int>(std::floor(cx - r1)); x <= static_cast<int>(std::ceil(cx + r1)); ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d >= r0 && d <= r1) put(x, y, c);
        }
}

// The rule (a <= py) != (b <= py) never counts horizontal edges, and it counts a vertex shared by
// two edges once. Any crossing therefore has distinct y values, so the division is defined.
void canvas::polygon(const std::vector<std::pair<double, double>>& given, uint8_t c)
{
    if (given.size() < 3) return;
    std::vector<std::pair<double, double>> points = given;
    for (auto& p : points) {
        p.first *= scale;
        p.second *= scale;
    }
    double top = points[0].second, bottom = top;
    for (const auto& p : points) {
        top = std::min(top, p.second);
        bottom = std::max(bottom, p.second);
    }
    for (int y = static_cast<int>(std::floor(top)); y <= static_cast<int>(std::ceil(bottom)); ++y) {
        const double py = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % points.size()];
            if ((a.second <= py) != (b.second <= py)) xs.push_back(a.first + (py - a.second) * (b.first - a.first) / (b.second - a.second));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings are taken in pairs. ceil(xs[i] - 0.5) is the first pixel whose centre
        // is at or past xs[i].
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = static_cast<int>(std::ceil(xs[i] - 0.5)); x + 0.5 <= xs[i + 1]; ++x) put(x, y, c);
    }
}

void canvas::vgradient(int x, int y, int w, int h, uint8_t ramp, int k0, int k1)
{
    for (int r = 0; r < h; ++r) {
        // The shade is interpolated with integer division and clamped to 0..15, and h = 1 uses k0.
        // With h = 5, k0 = 2 and k1 = 10, the rows get 2, 4, 6, 8 and 10.
        const int k = h <= 1 ? k0 : k0 + (k1 - k0) * r / (h - 1);
        fill(x, y + r, w, 1, static_cast<uint8_t>(ramp + std::clamp(k, 0, 15)));
    }
}

// The width sums the same advances that text uses, skipping glyphs that are not present, so
// centring matches the drawing.
int canvas::text_width(const font_spec& font, const std::string& s, int scale)
{
    int w = 0;
    for (unsigned char ch : s) {
        const font_glyph& g = font.glyphs[ch];
        if (!g.present) continue;
        w += (font.proportional ? font_glyph_width(g) : font.advance) * scale;
    }
    return w;
}

// Each '#' becomes a scale x scale fill in picture coordinates, which the canvas scale then
// enlarges again. The value returned is the total advance, not the inked width.
int canvas::text(const font_spec& font, const std::string& s, int x, int y, uint8_t c, int scale)
{
    const int start = x;
    for (unsigned char ch : s) {
        const font_glyph& g = font.glyphs[ch];
        if (!g.present) continue;
        for (size_t r = 0; r < g.rows.size(); ++r)
            for (size_t k = 0; k < g.rows[r].size(); ++k)
                if (g.rows[r][k] == '#') fill(x + static_cast<int>(k) * scale, y + static_cast<int>(r) * scale, scale, scale, c);
        x += (font.proportional ? font_glyph_width(g) : font.advance) * scale;
    }
    return x - start;
}

void canvas::text_centred(const font_spec& font, const std::string& s, int cx, int y, uint8_t c, int scale)
{
    // Integer halving puts the extra pixel of an odd width to the right of cx.
    text(font, s, cx - text_width(font, s, scale) / 2, y, c, scale);
}

void canvas::text_shadowed(const font_spec& font, const std::string& s, int x, int y, uint8_t c, uint8_t shadow, int scale)
{
    // The shadow is drawn first, offset by scale in both axes, so the text covers it.
    text(font, s, x + scale, y + scale, shadow, scale);
    text(font, s, x, y, c, scale);
}

// Source pixels are copied one for one to the origin (x * scale, y * scale), so other must already
// be at this canvas's scale. A skip of -1 never equals a pixel value.
void canvas::paste(const canvas& other, int x, int y, int skip)
{
    for (int yy = 0; yy < other.height; ++yy)
        for (int xx = 0; xx < other.width; ++xx) {
            const uint8_t v = other.get(xx, yy);
            if (skip >= 0 && v == skip) continue;
            put(x * scale + xx, y * scale + yy, v);
        }
}

void canvas::recolour(uint8_t from, uint8_t to)
{
    for (uint8_t& p : pixels)
        if (p == from) p = to;
}

canvas canvas::crop(int x, int y, int w, int h) const
{
    // The crop uses raw pixels and the result has scale 1. Reads outside the canvas give 0.
    canvas out(w, h);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) out.set(xx, yy, get(x + xx, y + yy));
    return out;
}

// The enlarged pixels are copied, and the size is narrowed to uint16_t.
shape2d_picture canvas::picture(const std::string& id, int pos_x, int pos_y, int anchor_x, int anchor_y) const
{
    shape2d_picture p;
    p.id = id;
    p.width = static_cast<uint16_t>(width);
    p.height = static_cast<uint16_t>(height);
    p.pos_x = static_cast<uint16_t>(pos_x);
    p.pos_y = static_cast<uint16_t>(pos_y);
    p.anchor_x = static_cast<int16_t>(anchor_x);
    p.anchor_y = static_cast<int16_t>(anchor_y);
    p.pixels = pixels;
    return p;
}
