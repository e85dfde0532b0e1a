// SPDX-License-Identifier: GPL-2.0-or-later
// Bank builders and pictograms of the 2D art.
#include "tools/sampledata/twod_art_util.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/sampledata/twod_fonts.h"
#include "tools/sampledata/twod_palette.h"

// Each picture becomes one entry, in order, and the same picture is kept in loaded at the same
// index. Only SHAPE2D_PVS entries take a value from layouts. Every other kind gets layout 0.
bank_output plain_bank(const std::string& file, shape2d_kind kind, const std::vector<shape2d_picture>& pictures,
                       const std::vector<uint8_t>& layouts)
{
    bank_output b;
    b.file = file;
    b.kind = kind;
    for (size_t i = 0; i < pictures.size(); ++i) {
        // Layouts cycle by picture index. With layouts {1, 2} and five pictures, the layouts used
        // are 1, 2, 1, 2, 1. For a PVS bank, layouts must hold at least one value.
        const uint8_t layout = kind == SHAPE2D_PVS ? layouts[i % layouts.size()] : 0;
        b.entries.push_back(shape2d_pvs_entry(pictures[i], layout));
        b.loaded.push_back(pictures[i]);
    }
    return b;
}

// The colour map is pushed first, so picture k ends up at entries[k + 1] but at loaded[k]. Each
// entry stores pixels rewritten as the index (0..15) of their colour in the map. loaded keeps the
// untouched picture.
bank_output planar_bank(const std::string& file, shape2d_kind kind, const colour_map& map,
                        const std::vector<shape2d_picture>& pictures, uint8_t column_major_planes)
{
    bank_output b;
    b.file = file;
    b.kind = kind;
    b.entries.push_back(shape2d_palette_map_entry(map.data()));
    for (const shape2d_picture& p : pictures) {
        // Each picture is checked before any of its pixels are converted. A width that is not a
        // multiple of 8 throws logic_error, naming the file and the picture id.
        if (p.width % 8 != 0) throw std::logic_error(file + ": planar picture " + p.id + " not a multiple of 8 wide");
        shape2d_picture nibbles = p;
        for (uint8_t& v : nibbles.pixels) {
            // The search stops at the first match, so a colour listed twice in the map takes the
            // lower index. If map[3] and map[9] are both 116, pixel 116 becomes 3.
            int found = -1;
            for (int k = 0; k < 16 && found < 0; ++k)
                if (map[static_cast<size_t>(k)] == v) found = k;
            // A colour that is not in the map aborts the whole bank with logic_error; it is never
            // approximated.
            if (found < 0) throw std::logic_error(file + ": colour " + std::to_string(v) + " of " + p.id + " not in the map");
            v = static_cast<uint8_t>(found);
        }
        // column_major_planes reaches the entry only for SHAPE2D_PES banks; every other kind
        // passes 0.
        b.entries.push_back(shape2d_planar_entry(nibbles, kind == SHAPE2D_PES ? column_major_planes : 0));
        // The original p, not nibbles, goes to loaded, so previews show real palette colours
        // rather than map indices.
        b.loaded.push_back(p);
    }
    return b;
}

const font_spec& art_lettering()
{
    // The font is built on the first call and shared afterwards. C++ makes this function-local
    // static initialisation thread-safe.
    static const font_spec f = font_lettering();
    return f;
}

// Points are given on a 40-unit grid centred on (cx, cy) and scaled by size / 40. With size 20, s
// is 0.5, so P(-20, 2) lands on (cx - 10, cy + 1). Later calls paint over earlier ones, so the
// windscreen sits on the cabin.
void draw_car_front(canvas& c, int cx, int cy, int size, uint8_t body, uint8_t dark, uint8_t glass, uint8_t light)
{
    const double s = size / 40.0;
    auto P = [&](double x, double y) { return std::make_pair(cx + x * s, cy + y * s); };
    // Body, roof and windscreen, wheels, lamps and grille.
    c.polygon({P(-20, 2), P(-16, -6), P(16, -6), P(20, 2), P(20, 10), P(-20, 10)}, body);
    c.polygon({P(-12, -6), P(-9, -15), P(9, -15), P(12, -6)}, body);
    c.polygon({P(-10, -7), P(-8, -13), P(8, -13), P(10, -7)}, glass);
    // fill takes ints, so these origins and sizes are truncated toward zero. The wheels start at
    // the body's bottom edge (y + 10) and hang 5 units below it.
    c.fill(static_cast<int>(cx - 19 * s), static_cast<int>(cy + 10 * s), static_cast<int>(7 * s), static_cast<int>(5 * s), dark);
    c.fill(static_cast<int>(cx + 12 * s), static_cast<int>(cy + 10 * s), static_cast<int>(7 * s), static_cast<int>(5 * s), dark);
    c.disc(cx - 14 * s, cy + 1 * s, 2.6 * s, light);
    c.disc(cx + 14 * s, cy + 1 * s, 2.6 * s, light);
    c.fill(static_cast<int>(cx - 7 * s), static_cast<int>(cy + 3 * s), static_cast<int>(14 * s), static_cast<int>(3 * s), dark);
}

// (x, y) is the top-left of a 60-unit-long drawing scaled by length / 60. The body runs down to y
// + 14 units, where the wheel centres sit, so the tyres reach 5 units lower.
void draw_car_side(canvas& c, int x, int y, int length, uint8_t body, uint8_t dark, uint8_t glass, uint8_t wheel)
{
    const double s = length / 60.0;
    auto P = [&](double px, double py) { return std::make_pair(x + px * s, y + py * s); };
    c.polygon({P(0, 14), P(2, 8), P(14, 6), P(22, 0), P(40, 0), P(50, 6), P(60, 8), P(60, 14), P(0, 14)}, body);
    c.polygon({P(24, 1.5), P(31, 1.5), P(31, 6), P(18, 6)}, glass);
    c.polygon({P(33, 1.5), P(39, 1.5), P(47, 6), P(33, 6)}, glass);
    c.fill(static_cast<int>(x + 1 * s), static_cast<int>(y + 12 * s), static_cast<int>(58 * s), static_cast<int>(2 * s), dark);
    // Dark tyre discs of radius 5 come first, then radius-2.5 hubs in the wheel colour are painted
    // over them.
    c.disc(x + 13 * s, y + 14 * s, 5 * s, dark);
    c.disc(x + 48 * s, y + 14 * s, 5 * s, dark);
    c.disc(x + 13 * s, y + 14 * s, 2.5 * s, wheel);
    c.disc(x + 48 * s, y + 14 * s, 2.5 * s, wheel);
}

// Eight teeth sit at pi / 4 steps. The angle runs clockwise from straight up, since x uses sin and
// y uses minus cos. Each tooth is a trapezoid from 0.7 r to r, with a half-width of 0.22 rad at
// the root and 0.154 rad at the tip.
void draw_gear_wheel(canvas& c, int cx, int cy, int radius, uint8_t colour, uint8_t hole)
{
    const double pi = std::acos(-1.0);
    for (int tooth = 0; tooth < 8; ++tooth) {
        const double a = tooth * pi / 4;
        const double w = 0.22;
        const double r0 = radius * 0.7, r1 = radius;
        c.polygon({{cx + r0 * std::sin(a - w), cy - r0 * std::cos(a - w)},
                   {cx + r1 * std::sin(a - w * 0.7), cy - r1 * std::cos(a - w * 0.7)},
                   {cx + r1 * std::sin(a + w * 0.7), cy - r1 * std::cos(a + w * 0.7)},
                   {cx + r0 * std::sin(a + w), cy - r0 * std::cos(a + w)}},
                  colour);
    }
    // The body disc of 0.75 r overlaps the tooth roots at 0.7 r, which leaves no gap between body
    // and teeth. The hole is painted last.
    c.disc(cx, cy, radius * 0.75, colour);
    c.disc(cx, cy, radius * 0.32, hole);
}

void draw_helmet(canvas& c, int cx, int cy, int size, uint8_t shell, uint8_t stripe, uint8_t visor, uint8_t dark)
{
    // A dome cut off straight at the chin, facing right.
    const double pi = std::acos(-1.0);
    const double r = size / 2.0;
    // The arc has 25 points from 0.75 pi to 2.25 pi (270 degrees), with y squashed by 0.9. The
    // polygon closes it with a straight chord. Painting the grow-1 dome in dark first, then the
    // grow-0 dome over it, leaves a one-pixel outline.
    auto dome = [&](double grow) {
        std::vector<std::pair<double, double>> pts;
        for (int k = 0; k <= 24; ++k) {
            const double a = pi * (0.75 + 1.5 * k / 24.0); // from lower left over the top to lower right
            pts.push_back({cx + (r + grow) * std::cos(a), cy + (r + grow) * 0.9 * std::sin(a)});
        }
        return pts;
    };
    c.polygon(dome(1), dark);
    c.polygon(dome(0), shell);
    // The stripe is at least 2 wide. With r = 10 and cx = 50, x truncates from 48.5 to 48, the
    // width is 3, y is cy - 8 and the height is 14.
    c.fill(static_cast<int>(cx - r * 0.15), static_cast<int>(cy - r * 0.85), static_cast<int>(std::max(2.0, r * 0.3)), static_cast<int>(r * 1.4), stripe);
    c.polygon({{cx + r * 0.05, cy - r * 0.15}, {cx + r * 0.98, cy - r * 0.15}, {cx + r * 0.9, cy + r * 0.35}, {cx + r * 0.15, cy + r * 0.35}},
              visor);
}

// Nested ellipses are painted from the outside in, each covering the middle of the previous one.
// This leaves a 1-pixel edge, a 3-pixel road, a 1-pixel edge and then the inside. Radii of 5 or
// less leave the inner ellipses undrawn, because ellipse ignores non-positive radii.
void draw_track_loop(canvas& c, int cx, int cy, int w, int h, uint8_t road, uint8_t edge, uint8_t flag, uint8_t inside)
{
    const double rx = w / 2.0, ry = h / 2.0;
    c.ellipse(cx, cy, rx, ry, edge);
    c.ellipse(cx, cy, rx - 1, ry - 1, road);
    c.ellipse(cx, cy, rx - 4, ry - 4, edge);
    // After the fill, k from 0 to 3 sets a 2x2 block of flag pixels, at x = cx - 1 to cx and
    // starting at row cy + ry - 4 truncated, which lies in the road band.
    c.ellipse(cx, cy, rx - 5, ry - 5, inside);
    // The start line: a chequered bar across the bottom of the loop.
    for (int k = 0; k < 4; ++k) c.set(cx - 1 + (k & 1), static_cast<int>(cy + ry - 4 + (k >> 1)), flag);
}

// Points are on a 20-unit grid scaled by size / 20. The handle runs from the lower left to the
// upper right. The background quadrilateral cuts the jaw opening out of the head disc, so
// background should match whatever lies under the spanner.
void draw_spanner(canvas& c, int cx, int cy, int size, uint8_t colour, uint8_t dark, uint8_t background)
{
    const double s = size / 20.0;
    c.polygon({{cx - 7 * s, cy + 9 * s}, {cx - 9 * s, cy + 7 * s}, {cx + 5 * s, cy - 7 * s}, {cx + 7 * s, cy - 5 * s}}, colour);
    c.disc(cx + 6 * s, cy - 6 * s, 4 * s, colour);
    c.polygon({{cx + 6 * s, cy - 6 * s}, {cx + 11 * s, cy - 11 * s}, {cx + 8 * s, cy - 12 * s}, {cx + 4 * s, cy - 9 * s}}, background);
    c.disc(cx - 8 * s, cy + 8 * s, 2.5 * s, colour);
    c.disc(cx - 8 * s, cy + 8 * s, 1 * s, dark);
}

// The outline is drawn at inset 0 and the fill at inset 1.4 on top, which leaves a border about
// 1.4 pixels wide (2.24 at the tip). The head is 0.9 h long and the shaft is 0.44 h thick. Any dir
// above 0 points right; 0 or below points left.
void draw_arrow(canvas& c, int x, int y, int w, int h, int dir, uint8_t fill, uint8_t outline)
{
    auto shape = [&](double inset) {
        const double head = h * 0.9, mid = y + h / 2.0, shaft = h * 0.22;
        std::vector<std::pair<double, double>> pts;
        if (dir > 0) {
            pts = {{x + inset, mid - shaft}, {x + w - head, mid - shaft}, {x + w - head, y + inset}, {x + w - inset * 1.6, mid},
                   {x + w - head, y + h - inset}, {x + w - head, mid + shaft}, {x + inset, mid + shaft}};
        } else {
            pts = {{x + w - inset, mid - shaft}, {x + head, mid - shaft}, {x + head, y + inset}, {x + inset * 1.6, mid},
                   {x + head, y + h - inset}, {x + head, mid + shaft}, {x + w - inset, mid + shaft}};
        }
        return pts;
    };
    c.polygon(shape(0), outline);
    c.polygon(shape(1.4), fill);
}

// Integer division drops leftover rows and columns. Each output pixel is the rounded mean of
// shrink x shrink RGB values. Two 255 values and two 0 values give (510 + 2) / 4 = 128. Alpha is
// always 255, and shrink must be at least 1.
std::vector<uint8_t> canvas_rgba(const canvas& c, int shrink)
{
    const int w = c.width / shrink, h = c.height / shrink;
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum[3] = {0, 0, 0};
            for (int j = 0; j < shrink; ++j)
                for (int i = 0; i < shrink; ++i) {
                    // get reads the canvas's enlarged pixels, so a shrink equal to the canvas
                    // scale yields the picture at its own size.
                    const uint8_t v = c.get(x * shrink + i, y * shrink + j);
                    const std::array<uint8_t, 3> rgb = pal::rgb8(v == pal::transparent ? pal::black : v);
                    for (int k = 0; k < 3; ++k) sum[k] += rgb[static_cast<size_t>(k)];
                }
            uint8_t* p = &out[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((sum[k] + shrink * shrink / 2) / (shrink * shrink));
            p[3] = 255;
        }
    return out;
}

// Each of the h rows is copied as w * 4 bytes, with no clipping, so the region must lie inside the
// source.
std::vector<uint8_t> rgba_crop(const std::vector<uint8_t>& rgba, int width, int x, int y, int w, int h)
{
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int row = y; row < y + h; ++row) {
        // The byte offset is (row * width + x) * 4, computed in long.
        const auto from = rgba.begin() + (static_cast<long>(row) * width + x) * 4;
        out.insert(out.end(), from, from + static_cast<long>(w) * 4);
    }
    return out;
}
