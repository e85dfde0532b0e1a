// SPDX-License-Identifier: GPL-2.0-or-later
// A small 8-bit canvas for drawing our 2D pictures: rectangles, frames and
// bevels, lines, discs and ellipses, polygons, shaded gradients, text in our
// fonts (optionally scaled), copies between canvases, and the picture it
// becomes in a bank. A canvas can paint the same picture at a whole multiple
// of its size (the high-resolution art): the drawing calls then take the
// picture's own coordinates, and only the pixel access, copies and crops work
// on the enlarged pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/font_writer.h"
#include "tools/datakit/shape2d_writer.h"

struct canvas {
    int width = 0;  // pixels (scale x the picture's width)
    int height = 0;
    int scale = 1;
    std::vector<uint8_t> pixels;

    canvas() = default;
    canvas(int w, int h, uint8_t fill = 0);
    // A w x h picture painted `scale` times larger.
    canvas(int w, int h, uint8_t fill, int scale);

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t get(int x, int y) const { return inside(x, y) ? pixels[static_cast<size_t>(y * width + x)] : 0; }
    void set(int x, int y, uint8_t c)
    {
        if (scale != 1) {
            fill(x, y, 1, 1, c);
            return;
        }
        if (inside(x, y)) pixels[static_cast<size_t>(y * width + x)] = c;
    }

    void fill(int x, int y, int w, int h, uint8_t c);
    void frame(int x, int y, int w, int h, uint8_t c);
    // A raised panel: light top and left edges, dark bottom and right, face inside.
    void bevel(int x, int y, int w, int h, uint8_t light, uint8_t dark, uint8_t face, int thickness = 1);
    void line(int x0, int y0, int x1, int y1, uint8_t c);
    void disc(double cx, double cy, double r, uint8_t c);
    void ellipse(double cx, double cy, double rx, double ry, uint8_t c);
    void ring(double cx, double cy, double r0, double r1, uint8_t c);
    // Even-odd fill of a polygon, pixel centres tested.
    void polygon(const std::vector<std::pair<double, double>>& points, uint8_t c);
    // Rows y .. y + h - 1 shaded from shade k0 to k1 of a 16-colour ramp.
    void vgradient(int x, int y, int w, int h, uint8_t ramp, int k0, int k1);
    // Text in a font, scale times larger; returns the width drawn.
    int text(const font_spec& font, const std::string& s, int x, int y, uint8_t c, int scale = 1);
    static int text_width(const font_spec& font, const std::string& s, int scale = 1);
    // Text centred on x.
    void text_centred(const font_spec& font, const std::string& s, int cx, int y, uint8_t c, int scale = 1);
    // Text with a one-pixel shadow below right.
    void text_shadowed(const font_spec& font, const std::string& s, int x, int y, uint8_t c, uint8_t shadow, int scale = 1);
    // Another canvas copied in at (x, y); pixels equal to skip are left out (-1: none).
    void paste(const canvas& other, int x, int y, int skip = -1);
    // Replaces every pixel of one colour by another.
    void recolour(uint8_t from, uint8_t to);
    // A part of the canvas (in pixels).
    canvas crop(int x, int y, int w, int h) const;

private:
    void put(int x, int y, uint8_t c)
    {
        if (inside(x, y)) pixels[static_cast<size_t>(y * width + x)] = c;
    }
public:

    // The picture of a bank entry.
    shape2d_picture picture(const std::string& id, int pos_x = 0, int pos_y = 0, int anchor_x = 0, int anchor_y = 0) const;
};
