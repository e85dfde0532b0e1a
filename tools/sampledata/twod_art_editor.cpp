// SPDX-License-Identifier: GPL-2.0-or-later
// The track editor's bank sdtedit: terrain icons, cursor frames and their
// buffers, and for every element code a top view of its piece (picture and
// mask, 16 pixels per tile) rendered from the road bands of the piece set;
// buildings and objects get small symbols.
#include <cmath>
#include <cstdio>

#include "tools/sampledata/catalogue_build.h"
#include "tools/sampledata/twod_art.h"
#include "tools/sampledata/twod_art_util.h"
#include "tools/sampledata/twod_palette.h"
#include "tools/sampledata/validation.h"

// Indexed by terrain code; editor_bank writes the icons in this order, and terrain_icon draws code
// t for name t.
const std::array<const char*, 19> editor_terrain_icons = {"flat", "lake", "lak1", "lak2", "lak3", "lak4", "high",
                                                          "goun", "gouw", "gous", "goue", "gou1", "gou2", "gou3",
                                                          "gou4", "gou5", "gou6", "gou7", "gou8"};

namespace {

using pal::shade;

// 16 pixels per tile gives 1024 / 16 = 64 world units per pixel, so a tile spans 1024 units.
constexpr int TILE_PIXELS = 16;
constexpr double UNITS_PER_PIXEL = 1024.0 / TILE_PIXELS;
constexpr int EDITOR_CODES = 186;

struct placed {
    const piece_kind* kind = nullptr;
    code_desc code{};
};

// Searches the kinds in set order, then their codes; if a code occurs more than once, the first
// match wins. A null kind means no piece uses the code.
placed find_code(const piece_set& set, int code)
{
    for (const piece_kind& k : set.kinds)
        for (const code_desc& c : k.codes)
            if (c.code == code) return {&k, c};
    return {};
}

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// --- terrain ----------------------------------------------------------------------

// Height 0..1 of terrain code t at icon pixel (x, y) (y down = south).
double terrain_height(int t, double x, double y)
{
    // Samples pixel centres: x = 0 gives u = 1/32 and x = 15 gives u = 31/32, so a ramp never
    // quite reaches 0 or 1.
    const double u = (x + 0.5) / TILE_PIXELS, v = (y + 0.5) / TILE_PIXELS; // 0..1 east, 0..1 south
    switch (t) {
    case 6: return 1;
    case 7: return 1 - v;    // rises to the north
    case 8: return 1 - u;    // to the west
    case 9: return v;        // to the south
    case 10: return u;       // to the east
    // Codes 11..14 are cones with height 1 at a corner, falling to 0 one tile away from it.
    case 11: return std::max(0.0, 1 - std::hypot(u, v));         // high north-west corner
    case 12: return std::max(0.0, 1 - std::hypot(u, 1 - v));     // south-west
    case 13: return std::max(0.0, 1 - std::hypot(1 - u, 1 - v)); // south-east
    case 14: return std::max(0.0, 1 - std::hypot(1 - u, v));     // north-east
    // Codes 15..18 are the inverse: 0 at a corner, rising to 1 (capped) one tile away.
    case 15: return std::min(1.0, std::hypot(1 - u, 1 - v));     // low south-east corner
    case 16: return std::min(1.0, std::hypot(1 - u, v));         // low north-east
    case 17: return std::min(1.0, std::hypot(u, v));             // low north-west
    case 18: return std::min(1.0, std::hypot(u, 1 - v));         // low south-west
    default: return 0;
    }
}

// Water in the shore codes 2..5: south-west, south-east, north-east, north-west halves.
bool terrain_water(int t, int x, int y)
{
    // With n = 15, case 2 reduces to u < v, which is strict, so the diagonal stays land: pixel (0,
    // 1) is water and (0, 0) is not.
    const int u = x, v = y, n = TILE_PIXELS - 1;
    switch (t) {
    case 1: return true;
    case 2: return u + (n - v) < n;
    case 3: return (n - u) + (n - v) < n;
    case 4: return (n - u) + v < n;
    case 5: return u + v < n;
    default: return false;
    }
}

canvas terrain_icon(int t)
{
    canvas c(TILE_PIXELS, TILE_PIXELS);
    for (int y = 0; y < TILE_PIXELS; ++y)
        for (int x = 0; x < TILE_PIXELS; ++x) {
            if (terrain_water(t, x, y)) {
                // About one pixel in 11 gets the lighter speckle.
                c.set(x, y, (x * 3 + y * 5) % 11 == 0 ? shade(pal::water, 13) : shade(pal::water, 8));
                continue;
            }
            const double h = terrain_height(t, x, y);
            // The grass shade rises with height from 6 to 12; h = 0.5 gives 6 + 3 = 9.
            uint8_t colour = shade(pal::grass, 6 + static_cast<int>(std::lround(h * 6)));
            if ((x * 7 + y * 3) % 13 == 0) colour = shade(pal::grass, 4 + static_cast<int>(std::lround(h * 6)));
            // Contour lines on slopes.
            if (t >= 7 && std::fmod(h * 4 + 0.001, 1.0) < 0.14 && h > 0.05 && h < 0.97) colour = shade(pal::grass, 13);
            c.set(x, y, colour);
        }
    return c;
}

// --- pieces ------------------------------------------------------------------------

struct piece_colours {
    uint8_t road, edge;
};

// Material 1 is earth, 2 is ice, and anything else is tarmac. The name checks run in order, so a
// later match overrides the edge: a name holding both "bridge" and "banked" gets the red edge.
piece_colours colours_for(const piece_kind& k, int8_t material)
{
    piece_colours p{shade(pal::tarmac, 8), shade(pal::tarmac, 14)};
    if (material == 1) p = {shade(pal::earth, 9), shade(pal::earth, 13)};
    if (material == 2) p = {shade(pal::ice, 9), shade(pal::ice, 15)};
    if (contains(k.name, "tunnel") || contains(k.name, "pipe")) p.edge = shade(pal::metal, 2);
    if (contains(k.name, "elevated") || contains(k.name, "bridge") || contains(k.name, "ramp")) p.edge = shade(pal::yellows, 12);
    if (contains(k.name, "loop") || contains(k.name, "corkscrew") || contains(k.name, "barrel")) p.edge = shade(pal::neon, 10);
    if (contains(k.name, "banked")) p.edge = shade(pal::reds, 11);
    return p;
}

// Element-frame point of icon pixel (x, y) of a w x h icon at the orientation.
point2 element_point(int x, int y, int w, int h, int16_t orientation)
{
    // The icon's centre is the element's origin, and the y axis is flipped so that up is +z. In a
    // 16-pixel icon, x = 0 maps to (0.5 - 8) * 64 = -480.
    const point2 world{(x + 0.5 - w / 2.0) * UNITS_PER_PIXEL, -(y + 0.5 - h / 2.0) * UNITS_PER_PIXEL};
    return world_to_element(world, orientation);
}

// Only surface bands count, and upright bands are excluded even when they contain the point.
bool on_road(const piece_kind& k, point2 e)
{
    for (const road_band& b : k.bands)
        if (b.surface && b.height != band_height::upright && band_contains(b, e.x, e.z)) return true;
    return false;
}

// Pieces with walls get the box of all their wall ends turned into world space; other pieces get a
// symbol chosen by shape name, with a framed green board for any unlisted shape.
void object_symbol(canvas& c, const piece_kind& k, int16_t orientation, const piece_set& set)
{
    const int w = c.width, h = c.height;
    const double cx = w / 2.0, cy = h / 2.0;
    if (!k.walls.empty()) {
        // A building: its walls' box from above, roof and outline.
        double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9;
        for (int wall : k.walls) {
            const wall_desc& d = set.walls[static_cast<size_t>(wall)];
            for (const point2& p : {d.from, d.to}) {
                const point2 q = element_to_world(p, orientation);
                x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), z0 = std::min(z0, q.z), z1 = std::max(z1, q.z);
            }
        }
        // The top edge comes from the largest z (z1), because the picture's y runs south.
        const int left = static_cast<int>(std::lround(cx + x0 / UNITS_PER_PIXEL)), right = static_cast<int>(std::lround(cx + x1 / UNITS_PER_PIXEL));
        const int top = static_cast<int>(std::lround(cy - z1 / UNITS_PER_PIXEL)), bottom = static_cast<int>(std::lround(cy - z0 / UNITS_PER_PIXEL));
        const uint8_t roof = contains(k.shape, "boat") ? shade(pal::metal, 12) : contains(k.shape, "wind") ? shade(pal::sand, 12) : shade(pal::reds, 8);
        // Each side is kept at least 2 pixels, so a thin wall still shows.
        c.bevel(left, top, std::max(2, right - left), std::max(2, bottom - top), shade(pal::grey, 14), shade(pal::grey, 3), roof);
        return;
    }
    if (k.shape == "tree") {
        c.disc(cx, cy, 5, shade(pal::greens, 4));
        c.disc(cx - 1, cy - 1, 3, shade(pal::greens, 8));
    } else if (k.shape == "palm") {
        for (int a = 0; a < 5; ++a) {
            const double t = a * 2 * std::acos(-1.0) / 5;
            c.line(static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(cx + 6 * std::sin(t)), static_cast<int>(cy - 6 * std::cos(t)),
                   shade(pal::greens, 7));
        }
        c.disc(cx, cy, 1.5, shade(pal::earth, 6));
    } else if (k.shape == "cact") {
        c.fill(static_cast<int>(cx) - 1, static_cast<int>(cy) - 5, 3, 10, shade(pal::greens, 6));
        c.fill(static_cast<int>(cx) - 5, static_cast<int>(cy) - 1, 10, 3, shade(pal::greens, 6));
    } else if (k.shape == "flag") {
        c.fill(static_cast<int>(cx) - 3, static_cast<int>(cy) - 6, 1, 12, shade(pal::metal, 3));
        c.fill(static_cast<int>(cx) - 2, static_cast<int>(cy) - 6, 7, 4, shade(pal::reds, 10));
    } else {
        c.fill(3, 2, w - 6, h - 4, shade(pal::greens, 6));
        c.frame(3, 2, w - 6, h - 4, pal::white);
        c.fill(3, h / 2, w - 6, 1, pal::white);
    }
}

struct icon {
    canvas picture, mask;
};

// The icon size follows the footprint at this orientation: 16 or 32 pixels each way. The
// background is 0, which the mask below treats as empty. The road grid is filled completely before
// any drawing, so the edge test sees neighbours on every side.
icon piece_icon(const piece_set& set, const placed& p)
{
    const uint8_t flags = footprint_size_flags(p.kind->foot, p.code.orientation);
    const int w = (flags & 2) ? 2 * TILE_PIXELS : TILE_PIXELS, h = (flags & 1) ? 2 * TILE_PIXELS : TILE_PIXELS;
    canvas picture(w, h, 0);
    if (p.kind->bands.empty()) {
        object_symbol(picture, *p.kind, p.code.orientation, set);
    } else {
        const piece_colours colours = colours_for(*p.kind, p.code.material);
        std::vector<uint8_t> road(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) road[static_cast<size_t>(y * w + x)] = on_road(*p.kind, element_point(x, y, w, h, p.code.orientation)) ? 1 : 0;
        auto is_road = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && road[static_cast<size_t>(y * w + x)] != 0; };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!is_road(x, y)) continue;
                // Edges: road next to open ground inside the icon (not at the icon's border,
                // where the road goes on into the next tile).
                bool edge = false;
                // Only neighbours inside the icon can make an edge, so road running off the icon's
                // border keeps the road colour.
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h && !is_road(nx, ny)) edge = true;
                }
                picture.set(x, y, edge ? colours.edge : colours.road);
            }
        if (contains(p.kind->name, "start")) {
            // The start line: a chequered bar across the road through the element's centre.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const point2 e = element_point(x, y, w, h, p.code.orientation);
                    // |e.z| < 96 gives a bar 192 units, about 3 pixels, deep across the road, with
                    // pixels alternating by (x + y) parity.
                    if (is_road(x, y) && std::abs(e.z) < 96) picture.set(x, y, ((x + y) & 1) ? pal::white : pal::black);
                }
        }
    }
    // The mask is 255 wherever the picture is still 0 and 0 wherever something was drawn.
    canvas mask(w, h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (picture.get(x, y) != 0) mask.set(x, y, 0);
    return {picture, mask};
}

// Gives the prefix and three digits: 'i' with 7 gives "i007". The 8-byte buffer holds this for
// codes up to 999.
std::string code_name(char prefix, int code)
{
    char name[8];
    std::snprintf(name, sizeof name, "%c%03d", prefix, code);
    return name;
}

} // namespace

// These names match the ones editor_bank writes: codes without a piece fall back to the shared
// blank pictures.
std::string editor_icon_name(const piece_set& set, int code)
{
    return find_code(set, code).kind != nullptr ? code_name('i', code) : "iblk";
}

std::string editor_mask_name(const piece_set& set, int code)
{
    return find_code(set, code).kind != nullptr ? code_name('m', code) : "mblk";
}

// Bank order: the 19 terrain icons, then a "crs" frame and a "ucr" buffer for each of the four
// cursor sizes, then "iblk" and "mblk", then an icon and a mask for each code that has a piece, in
// ascending code order.
bank_output editor_bank(const piece_set& set)
{
    std::vector<shape2d_picture> p;
    for (size_t t = 0; t < editor_terrain_icons.size(); ++t) p.push_back(terrain_icon(static_cast<int>(t)).picture(editor_terrain_icons[t]));
    // Each pair is {columns, rows} in tiles.
    const int sizes[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}}; // 1 x 1, two rows, two columns, 2 x 2
    for (int k = 0; k < 4; ++k) {
        const int w = sizes[k][0] * TILE_PIXELS, h = sizes[k][1] * TILE_PIXELS;
        canvas frame(w, h, shade(pal::grass, 8));
        frame.frame(0, 0, w, h, shade(pal::yellows, 15));
        p.push_back(frame.picture("crs" + std::to_string(k)));
        // Each buffer is a plain canvas of the same size as its cursor frame.
        p.push_back(canvas(w, h).picture("ucr" + std::to_string(k)));
    }
    // The blank icon is all 0 and its mask all 255, matching how piece_icon masks empty pixels.
    p.push_back(canvas(TILE_PIXELS, TILE_PIXELS, 0).picture("iblk"));
    p.push_back(canvas(TILE_PIXELS, TILE_PIXELS, 255).picture("mblk"));
    for (int code = 0; code < EDITOR_CODES; ++code) {
        const placed found = find_code(set, code);
        if (found.kind == nullptr) continue;
        const icon i = piece_icon(set, found);
        p.push_back(i.picture.picture(code_name('i', code)));
        p.push_back(i.mask.picture(code_name('m', code)));
    }
    return plain_bank("sdtedit.vsh", SHAPE2D_VSH, p);
}
