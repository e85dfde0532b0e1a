// SPDX-License-Identifier: GPL-2.0-or-later
// The race pictures: the five horizon panoramas, the replay control bar
// (sdgame), explosions and direction arrows (sdgame2), and the dashboard
// banks stda<id> (run-length) and stdb<id> with the geometry the cars' data
// must agree with.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "tools/sampledata/twod_art.h"
#include "tools/sampledata/twod_art_util.h"
#include "tools/sampledata/twod_fonts.h"
#include "tools/sampledata/twod_palette.h"

namespace {

using pal::shade;

// Computed as the arc cosine of -1, which gives π to double precision.
const double pi = std::acos(-1.0);

// --- horizon panoramas ---------------------------------------------------------------

constexpr int PANORAMA_WIDTH = 1024;
// Every panorama canvas is this many rows tall, and each sky picture runs from its own top row
// down to this bottom edge.
constexpr int PANORAMA_HEIGHT = 56;
// The four widths add up to 1024, which equals PANORAMA_WIDTH, so the pieces cover the whole turn
// with no gap or overlap. Changing one width means changing another or the panorama width.
const int piece_widths[4] = {320, 192, 320, 192};
// These are kept in step with piece_widths by index. They serve as the picture ids in the sky
// banks and as part of the skybox file names.
const char* const piece_ids[4] = {"scen", "sce2", "sce3", "sce4"};

// A polygon drawn three times, shifted by a whole turn, so that the
// panorama joins at its ends.
void wrapped_polygon(canvas& c, std::vector<std::pair<double, double>> pts, uint8_t colour)
{
    // Each shift is applied to the original points, not added to the last shift. A vertex at x =
    // 1030 therefore also lands at x = 6, so a shape that crosses either end shows at the other
    // end too.
    for (int shift : {-PANORAMA_WIDTH, 0, PANORAMA_WIDTH}) {
        // The points are copied fresh on each pass so that the caller's points stay unshifted.
        std::vector<std::pair<double, double>> moved = pts;
        for (auto& p : moved) p.first += shift;
        c.polygon(moved, colour);
    }
}

// This is the rectangle version of wrapped_polygon: the same three copies, one turn apart.
void wrapped_fill(canvas& c, int x, int y, int w, int h, uint8_t colour)
{
    for (int shift : {-PANORAMA_WIDTH, 0, PANORAMA_WIDTH}) c.fill(x + shift, y, w, h, colour);
}

// A ridge of hills: height at x from a sum of waves that repeat every turn.
void ridge(canvas& c, double base, double amplitude, int seed, uint8_t colour)
{
    // Both ends sit on the bottom row, which closes the outline along the base so the polygon
    // fills everything below the ridge line.
    std::vector<std::pair<double, double>> pts = {{0, PANORAMA_HEIGHT}};
    for (int x = 0; x <= PANORAMA_WIDTH; x += 4) {
        // t runs from 0 to 2π across the width. The waves below use whole frequencies (3, 7, 13),
        // so the height at x = 0 equals the height at x = 1024 and the ridge joins without being
        // wrapped.
        const double t = 2 * pi * x / PANORAMA_WIDTH;
        // The weights 0.5, 0.3 and 0.2 add up to 1, so h stays within base ± amplitude. For
        // example, base 8 and amplitude 10 give heights from -2 to 18.
        const double h = base + amplitude * (0.5 * std::sin(3 * t + seed) + 0.3 * std::sin(7 * t + 2 * seed) + 0.2 * std::sin(13 * t + seed * 3));
        // Negative heights are clamped to 0, so a dip rests on the bottom row instead of going
        // below it. Screen y is the height measured down from the bottom.
        pts.push_back({static_cast<double>(x), PANORAMA_HEIGHT - std::max(0.0, h)});
    }
    pts.push_back({PANORAMA_WIDTH, PANORAMA_HEIGHT});
    c.polygon(pts, colour);
}

void tree(canvas& c, int x, int size, uint8_t crown, uint8_t trunk)
{
    // The trunk is 2 pixels wide and half the size tall. For size 10 it fills rows 51..55 at
    // columns x-1 and x.
    wrapped_fill(c, x - 1, PANORAMA_HEIGHT - size / 2, 2, size / 2, trunk);
    // There is no wrapped disc helper, so the three shifts are written out here. The crown's
    // centre is 0.7·size above the bottom with radius 0.35·size; for size 10 that is centre row 49
    // and radius 3.5.
    for (int shift : {-PANORAMA_WIDTH, 0, PANORAMA_WIDTH}) c.disc(x + shift, PANORAMA_HEIGHT - size * 0.7, size * 0.35, crown);
}

void pine(canvas& c, int x, int size, uint8_t colour)
{
    // The base of the triangle is 0.6·size wide and sits one row above the bottom; the apex is
    // size rows above the base.
    wrapped_polygon(c, {{x - size * 0.3, PANORAMA_HEIGHT - 1.0}, {x + size * 0.3, PANORAMA_HEIGHT - 1.0}, {x + 0.0, PANORAMA_HEIGHT - 1.0 - size}},
                    colour);
}

void palm(canvas& c, int x, int size, uint8_t leaves, uint8_t trunk)
{
    // The top of the trunk is size rows up from the bottom. The trunk leans right, from x±1 at the
    // ground to x+2.5..x+4 at the top.
    const double top = PANORAMA_HEIGHT - size;
    wrapped_polygon(c, {{x - 1.0, PANORAMA_HEIGHT}, {x + 1.0, PANORAMA_HEIGHT}, {x + 4.0, top}, {x + 2.5, top}}, trunk);
    for (int k = 0; k < 5; ++k) {
        // The five fronds fan from 18° to 162° in 36° steps. Their cosine is positive for the
        // first two, zero for the middle one and negative for the last two, so they spread to both
        // sides.
        const double a = pi * (0.1 + 0.2 * k);
        wrapped_polygon(c, {{x + 3.0, top}, {x + 3 + size * 0.45 * std::cos(a), top - size * 0.2 * std::sin(a) + 3}, {x + 3 + size * 0.4 * std::cos(a), top - size * 0.2 * std::sin(a) + 5}},
                        leaves);
    }
}

canvas desert_panorama(int scale)
{
    // The background is the sky colour. picture_top later treats exactly this colour as empty sky.
    canvas c(PANORAMA_WIDTH, PANORAMA_HEIGHT, pal::sky_colour, scale);
    ridge(c, 8, 10, 1, shade(pal::sand, 11));
    // There are five mesas, 205 pixels apart, with centres from x = 90 to x = 910. Each one gets a
    // sunlit body, a shaded right flank and a bright two-row rim along its flat top.
    for (int k = 0; k < 5; ++k) {
        // Width and height cycle with k through the moduli. k = 0 gives w 40 and h 22, k = 1 gives
        // w 57 and h 36, and k = 2 gives w 74 and h 29.
        const double x = 90 + 205 * k, w = 40 + 17 * (k % 3), h = 22 + 7 * ((k * 2) % 3);
        wrapped_polygon(c, {{x - w, PANORAMA_HEIGHT}, {x - w * 0.7, PANORAMA_HEIGHT - h}, {x + w * 0.7, PANORAMA_HEIGHT - h}, {x + w, PANORAMA_HEIGHT}},
                        shade(pal::oranges, 7));
        wrapped_polygon(c, {{x + w * 0.2, PANORAMA_HEIGHT}, {x + w * 0.7, PANORAMA_HEIGHT - h}, {x + w, PANORAMA_HEIGHT}}, shade(pal::oranges, 4));
        wrapped_fill(c, static_cast<int>(x - w * 0.7), static_cast<int>(PANORAMA_HEIGHT - h), static_cast<int>(w * 1.4), 2, shade(pal::oranges, 10));
    }
    ridge(c, 4, 6, 4, shade(pal::sand, 8));
    // Nine cacti, 113 pixels apart from x = 40: each is a 10-row trunk with an arm to its left.
    for (int k = 0; k < 9; ++k) {
        const int x = 40 + 113 * k;
        wrapped_fill(c, x, PANORAMA_HEIGHT - 10, 2, 10, shade(pal::greens, 5));
        wrapped_fill(c, x - 3, PANORAMA_HEIGHT - 7, 3, 1, shade(pal::greens, 5));
        wrapped_fill(c, x - 3, PANORAMA_HEIGHT - 9, 1, 2, shade(pal::greens, 5));
    }
    return c;
}

canvas tropical_panorama(int scale)
{
    canvas c(PANORAMA_WIDTH, PANORAMA_HEIGHT, pal::sky_colour, scale);
    // Four jungle hills, 260 apart. Odd k get a wider base and a peak 6 rows higher.
    for (int k = 0; k < 4; ++k) {
        const double x = 150 + 260 * k, w = 50 + 20 * (k % 2);
        wrapped_polygon(c, {{x - w, PANORAMA_HEIGHT - 4.0}, {x - w * 0.3, PANORAMA_HEIGHT - 20.0 - 6 * (k % 2)}, {x + w * 0.2, PANORAMA_HEIGHT - 16.0},
                            {x + w, PANORAMA_HEIGHT - 4.0}},
                        shade(pal::greens, 4));
    }
    // The water strip spans the full width, so it needs no wrapping.
    c.fill(0, PANORAMA_HEIGHT - 6, PANORAMA_WIDTH, 6, shade(pal::water, 9));
    // A highlight every 7 columns, alternating between two rows.
    for (int x = 0; x < PANORAMA_WIDTH; x += 7) c.set(x, PANORAMA_HEIGHT - 4 - (x / 7) % 2, shade(pal::water, 14));
    // Eleven palms, 93 apart from x = 30, cycling through sizes 16, 21 and 26.
    for (int k = 0; k < 11; ++k) palm(c, 30 + 93 * k, 16 + 5 * (k % 3), shade(pal::greens, 7), shade(pal::earth, 6));
    return c;
}

canvas alpine_panorama(int scale)
{
    canvas c(PANORAMA_WIDTH, PANORAMA_HEIGHT, pal::sky_colour, scale);
    // Seven peaks, 147 apart. Height is 34 + 14·((5k) mod 3), so the peaks alternate between three
    // heights.
    for (int k = 0; k < 7; ++k) {
        const double x = 70 + 147 * k, w = 60 + 25 * (k % 3), h = 34 + 14 * ((k * 5) % 3);
        const double top = PANORAMA_HEIGHT - h;
        // Neighbouring peaks alternate between two grey shades so that overlapping faces stay
        // distinct.
        wrapped_polygon(c, {{x - w, PANORAMA_HEIGHT}, {x, top}, {x + w, PANORAMA_HEIGHT}}, shade(pal::grey, 7 + k % 2));
        // The right half of each peak is overdrawn with a darker grey as its shadowed side.
        wrapped_polygon(c, {{x, top}, {x + w, PANORAMA_HEIGHT}, {x + w * 0.3, PANORAMA_HEIGHT}}, shade(pal::grey, 5));
        // The snow cap is a jagged pentagon covering roughly the top 30% of the peak's height.
        wrapped_polygon(c, {{x - w * 0.28, top + h * 0.28}, {x, top}, {x + w * 0.28, top + h * 0.28}, {x + w * 0.1, top + h * 0.22},
                            {x - w * 0.05, top + h * 0.3}},
                        shade(pal::ice, 15));
    }
    ridge(c, 6, 5, 2, shade(pal::grass, 4));
    // Forty pines, 25 apart, with a jitter of (7k) mod 11 (0..10 pixels) and sizes from 8 to 14.
    for (int k = 0; k < 40; ++k) pine(c, 10 + 25 * k + (k * 7) % 11, 8 + (k * 3) % 7, shade(pal::grass, 2 + k % 2));
    return c;
}

canvas city_panorama(int scale)
{
    canvas c(PANORAMA_WIDTH, PANORAMA_HEIGHT, pal::sky_colour, scale);
    // Buildings are laid left to right until x passes the width. They are drawn once, not wrapped,
    // so the last one is cut by the trim below.
    int x = 0;
    int k = 0;
    while (x < PANORAMA_WIDTH) {
        // Widths run from 14 to 32 and heights from 12 to 47, both varying with k.
        const int w = 14 + (k * 7) % 19, h = 12 + (k * 13) % 36;
        const uint8_t wall = shade(k % 3 == 0 ? pal::tarmac : pal::metal, 5 + k % 4);
        // Each wall is filled w-1 wide, which leaves one column of sky between neighbouring
        // buildings.
        c.fill(x, PANORAMA_HEIGHT - h, w - 1, h, wall);
        // The windows form a grid every 4 rows and 3 columns. The hash (7wx + 3wy + k) mod 5
        // leaves about one window in five unlit.
        for (int wy = PANORAMA_HEIGHT - h + 3; wy < PANORAMA_HEIGHT - 2; wy += 4)
            for (int wx = x + 2; wx < x + w - 3; wx += 3)
                if ((wx * 7 + wy * 3 + k) % 5 != 0) c.set(wx, wy, shade(pal::yellows, 12 + (wx + wy) % 3));
        // Every fifth building, starting with k = 2, gets a mast 8 rows tall, centred on its roof.
        if (k % 5 == 2) c.fill(x + w / 2 - 1, PANORAMA_HEIGHT - h - 8, 2, 8, shade(pal::metal, 4));
        x += w;
        ++k;
    }
    // Trim the last building so the panorama joins its first.
    c.fill(PANORAMA_WIDTH - 1, 0, 1, PANORAMA_HEIGHT, pal::sky_colour);
    return c;
}

canvas country_panorama(int scale)
{
    canvas c(PANORAMA_WIDTH, PANORAMA_HEIGHT, pal::sky_colour, scale);
    // The back ridge is drawn first and is taller and lighter. The front ridge overlaps it.
    ridge(c, 14, 12, 5, shade(pal::grass, 9));
    ridge(c, 7, 8, 3, shade(pal::grass, 7));
    // Eighteen trees, 57 apart from x = 25, in sizes 10 to 17.
    for (int k = 0; k < 18; ++k) tree(c, 25 + 57 * k, 10 + (k * 5) % 8, shade(pal::greens, 3 + k % 3), shade(pal::earth, 4));
    // A barn and a windmill.
    for (int base : {260, 780}) {
        // At each base there is a 16 x 10 body, a roof triangle overhanging by one pixel on each
        // side, and a 4 x 6 door.
        wrapped_fill(c, base, PANORAMA_HEIGHT - 10, 16, 10, shade(pal::reds, 7));
        wrapped_polygon(c, {{base - 1.0, PANORAMA_HEIGHT - 10.0}, {base + 8.0, PANORAMA_HEIGHT - 16.0}, {base + 17.0, PANORAMA_HEIGHT - 10.0}}, shade(pal::reds, 4));
        wrapped_fill(c, base + 6, PANORAMA_HEIGHT - 6, 4, 6, shade(pal::earth, 2));
    }
    // The windmill stands at x = 520. Its tower tapers from 8 pixels wide to 4 over 22 rows.
    const int mill = 520;
    wrapped_polygon(c, {{mill - 4.0, PANORAMA_HEIGHT}, {mill + 4.0, PANORAMA_HEIGHT}, {mill + 2.0, PANORAMA_HEIGHT - 22.0}, {mill - 2.0, PANORAMA_HEIGHT - 22.0}},
                    shade(pal::sand, 12));
    // Four sails at 45°, 135°, 225° and 315°, each 12 pixels long from the top of the tower. They
    // are drawn only once, which works because the mill is far from both ends.
    for (int a = 0; a < 4; ++a) {
        const double t = pi / 4 + a * pi / 2;
        c.line(mill, PANORAMA_HEIGHT - 22, static_cast<int>(mill + 12 * std::cos(t)), static_cast<int>(PANORAMA_HEIGHT - 22 - 12 * std::sin(t)), shade(pal::metal, 3));
    }
    return c;
}

// The first row of picture i's columns that is not all sky: its pictures are
// trimmed to their tallest feature.
int picture_top(const canvas& panorama, int i)
{
    // The piece's left edge is the sum of the widths before it; for example, piece 2 starts at 320
    // + 192 = 512.
    int x = 0;
    for (int k = 0; k < i; ++k) x += piece_widths[k];
    // The scan goes row by row from the top, so the first non-sky pixel it finds is on the highest
    // row any feature in the piece reaches.
    for (int y = 0; y < PANORAMA_HEIGHT; ++y)
        for (int xx = x; xx < x + piece_widths[i]; ++xx)
            if (panorama.get(xx, y) != pal::sky_colour) return y;
    // A piece that is all sky keeps just its bottom row, so its crop is still one row tall rather
    // than empty.
    return PANORAMA_HEIGHT - 1;
}

// The panorama cut into its four pictures.
bank_output sky_bank(const std::string& file, shape2d_kind kind, const canvas& panorama, const std::vector<uint8_t>& layouts)
{
    // The pieces are cut in order along the panorama. Each one is trimmed at its own top and runs
    // to the bottom row.
    std::vector<shape2d_picture> pictures;
    int x = 0;
    for (int i = 0; i < 4; ++i) {
        const int w = piece_widths[i];
        // The top is computed on the same canvas being cropped, so the trimmed picture starts
        // exactly at its first feature row.
        const int top = picture_top(panorama, i);
        pictures.push_back(panorama.crop(x, top, w, PANORAMA_HEIGHT - top).picture(piece_ids[i]));
        x += w;
    }
    // The layouts are passed through unchanged. Their count varies by bank in race_banks.
    return plain_bank(file, kind, pictures, layouts);
}

using panorama_painter = canvas (*)(int scale);
// Pairs each theme name, used in the skybox file names, with the function that paints that
// panorama. sky_art_pictures walks this table; race_banks calls the painters directly.
const struct {
    const char* theme;
    panorama_painter paint;
} panoramas[] = {{"desert", desert_panorama},
                 {"tropical", tropical_panorama},
                 {"alpine", alpine_panorama},
                 {"city", city_panorama},
                 {"country", country_panorama}};

// --- sdgame: the replay control bar -------------------------------------------------------

struct bar_button {
    // The corners are inclusive, so a button's size is x2 - x1 + 1 by y2 - y1 + 1.
    int x1, x2, y1, y2;
};
// Controls 0..8 (the bar's hot rectangles, inclusive).
const bar_button bar_buttons[9] = {{272, 314, 176, 193}, {109, 151, 176, 193}, {274, 314, 156, 173}, {232, 274, 156, 173}, {190, 232, 156, 173},
                                   {151, 190, 156, 173}, {108, 151, 156, 173}, {66, 91, 156, 193},   {10, 47, 156, 193}};
// The bar fills screen rows 151..199 (49 rows). Inside the bar canvas, row = screen y - BAR_TOP.
constexpr int BAR_TOP = 151;
// The top-left corner, in screen coordinates, of the 16 x 18 camera icon.
constexpr int CAMERA_ICON_X = 92, CAMERA_ICON_Y = 176;
// The panel left of the buttons that each camera mode's picture covers: the
// camera icon, and the zoom and pan buttons of the modes that have them.
constexpr int CAMERA_PANEL_X = 2, CAMERA_PANEL_Y = BAR_TOP + 2, CAMERA_PANEL_W = 106, CAMERA_PANEL_H = 45;

const uint8_t bar_face = shade(pal::metal, 7), bar_light = shade(pal::metal, 12), bar_dark = shade(pal::metal, 2);
const uint8_t icon_colour = shade(pal::yellows, 14), icon_pressed = shade(pal::neon, 12);

// The triangle is h tall and 0.8·h wide. It points right when dir > 0 and left otherwise.
void triangle(canvas& c, int x, int y, int h, int dir, uint8_t colour)
{
    if (dir > 0)
        c.polygon({{x + 0.0, y + 0.0}, {x + h * 0.8, y + h / 2.0}, {x + 0.0, y + h + 0.0}}, colour);
    else
        c.polygon({{x + h * 0.8, y + 0.0}, {x + 0.0, y + h / 2.0}, {x + h * 0.8, y + h + 0.0}}, colour);
}

// The icon of control i inside a w x h button.
void button_icon(canvas& c, int i, int w, int h, int shift, uint8_t colour)
{
    // A pressed button moves its icon one pixel right and down, so it looks pushed in.
    const int cx = w / 2 + shift, cy = h / 2 + shift;
    const int t = 9;
    switch (i) {
    // Cases 0..5 draw the shapes for controls 0..5. Any other index, meaning control 6 here, falls
    // to the text label.
    case 0: triangle(c, cx - 7, cy - 4, t, 1, colour); triangle(c, cx, cy - 4, t, 1, colour); break;
    case 1: triangle(c, cx - 7, cy - 4, t, -1, colour); triangle(c, cx, cy - 4, t, -1, colour); break;
    case 2: triangle(c, cx - 8, cy - 4, t, 1, colour); c.text(art_lettering(), "x2", cx + 1, cy - 3, colour); break;
    case 3: triangle(c, cx - 3, cy - 4, t, 1, colour); break;
    case 4: c.fill(cx - 4, cy - 4, 3, t, colour); c.fill(cx + 1, cy - 4, 3, t, colour); break;
    case 5: c.fill(cx - 5, cy - 4, 2, t, colour); triangle(c, cx - 2, cy - 4, t, -1, colour); break;
    default: c.text_centred(art_lettering(), "MENU", cx, cy - 3, colour); break;
    }
}

// A button's picture covers its whole hot rectangle, so drawing it again
// takes the selection outline away.
canvas bar_button_image(int i, bool pressed)
{
    // Control 0, for example, gives 314 - 272 + 1 = 43 by 193 - 176 + 1 = 18 pixels.
    const bar_button& b = bar_buttons[i];
    const int w = b.x2 - b.x1 + 1, h = b.y2 - b.y1 + 1;
    canvas c(w, h);
    // A pressed button swaps the light and dark edges and uses a darker face, so it looks sunk
    // instead of raised.
    if (pressed)
        c.bevel(0, 0, w, h, bar_dark, bar_light, shade(pal::metal, 5));
    else
        c.bevel(0, 0, w, h, bar_light, bar_dark, bar_face);
    button_icon(c, i, w, h, pressed ? 1 : 0, pressed ? icon_pressed : icon_colour);
    return c;
}

canvas camera_icon(int mode)
{
    // The dark background fills the whole 16 x 18 icon; each mode then draws its figure in light
    // blue on top.
    canvas c(16, 18, shade(pal::metal, 1));
    const uint8_t ink = shade(pal::sky, 13);
    switch (mode) {
    case 0: // in the car: a steering wheel
        c.ring(8, 9, 4.5, 6.5, ink);
        c.fill(2, 8, 12, 2, ink);
        c.fill(7, 9, 2, 6, ink);
        break;
    case 1: // behind the car
        c.fill(3, 6, 10, 6, ink);
        c.fill(5, 3, 6, 3, ink);
        c.fill(3, 12, 3, 3, ink);
        c.fill(10, 12, 3, 3, ink);
        break;
    case 2: // a free camera
        c.fill(2, 6, 9, 7, ink);
        c.polygon({{11, 9}, {15, 6}, {15, 13}}, ink);
        c.disc(4.5, 4, 2, ink);
        c.disc(8.5, 4, 2, ink);
        break;
    // Mode 3 and any higher number get the mast.
    default: // beside the track: a camera on a mast
        c.fill(7, 6, 2, 11, ink);
        c.fill(3, 2, 10, 5, ink);
        c.fill(4, 16, 8, 1, ink);
        break;
    }
    return c;
}

canvas zoom_image()
{
    // The zoom button takes its size from control 7's rectangle: 26 x 38.
    const bar_button& z = bar_buttons[7];
    canvas zoom(z.x2 - z.x1 + 1, z.y2 - z.y1 + 1);
    zoom.bevel(0, 0, zoom.width, zoom.height, bar_light, bar_dark, bar_face);
    // A dark line across the middle splits the button into a "+" half above and a "-" half below.
    zoom.fill(2, zoom.height / 2, zoom.width - 4, 1, bar_dark);
    zoom.text_centred(art_lettering(), "+", zoom.width / 2, 7, icon_colour, 2);
    zoom.text_centred(art_lettering(), "-", zoom.width / 2 + 1, zoom.height / 2 + 4, icon_colour, 2);
    return zoom;
}

canvas pan_image()
{
    // Control 8 is 38 x 38. Because it is square, pc serves as both the horizontal and the
    // vertical centre.
    const bar_button& n = bar_buttons[8];
    canvas pan(n.x2 - n.x1 + 1, n.y2 - n.y1 + 1);
    pan.bevel(0, 0, pan.width, pan.height, bar_light, bar_dark, bar_face);
    // The four polygons below are arrows pointing up, down, left and right, each about 4 pixels in
    // from its edge.
    const int pc = pan.width / 2;
    pan.polygon({{pc - 4.0, 11.0}, {pc + 0.0, 4.0}, {pc + 4.0, 11.0}}, icon_colour);
    pan.polygon({{pc - 4.0, pan.height - 12.0}, {pc + 0.0, pan.height - 5.0}, {pc + 4.0, pan.height - 12.0}}, icon_colour);
    pan.polygon({{11.0, pc - 4.0}, {4.0, pc + 0.0}, {11.0, pc + 4.0}}, icon_colour);
    pan.polygon({{pan.width - 12.0, pc - 4.0}, {pan.width - 5.0, pc + 0.0}, {pan.width - 12.0, pc + 4.0}}, icon_colour);
    pan.disc(pc, pc, 3, bar_dark);
    return pan;
}

// The panel of camera mode m: its icon, the zoom button in modes 2 and 3 and
// the pan button in mode 2.
canvas camera_panel(int mode)
{
    // The panel covers screen x 2..107 and y 153..197, which contains the camera icon and controls
    // 7 and 8. Everything inside it is placed at screen position minus CAMERA_PANEL_X and
    // CAMERA_PANEL_Y.
    canvas c(CAMERA_PANEL_W, CAMERA_PANEL_H, bar_face);
    // The dark fill is 18 x 20 and starts one pixel up and left of the icon, so it shows as a
    // one-pixel border around it.
    c.fill(CAMERA_ICON_X - 1 - CAMERA_PANEL_X, CAMERA_ICON_Y - 1 - CAMERA_PANEL_Y, 18, 20, bar_dark);
    c.paste(camera_icon(mode), CAMERA_ICON_X - CAMERA_PANEL_X, CAMERA_ICON_Y - CAMERA_PANEL_Y);
    // Zoom appears in modes 2 and 3, pan only in mode 2. In the other modes, the bar face covers
    // the place where those buttons would be.
    if (mode >= 2) c.paste(zoom_image(), bar_buttons[7].x1 - CAMERA_PANEL_X, bar_buttons[7].y1 - CAMERA_PANEL_Y);
    if (mode == 2) c.paste(pan_image(), bar_buttons[8].x1 - CAMERA_PANEL_X, bar_buttons[8].y1 - CAMERA_PANEL_Y);
    return c;
}

bank_output sdgame()
{
    std::vector<shape2d_picture> p;
    // The bar canvas is 320 x 49. All y values drawn on it are screen rows minus BAR_TOP.
    canvas bar(320, 200 - BAR_TOP);
    bar.bevel(0, 0, 320, bar.height, bar_light, bar_dark, bar_face, 2);
    // Only controls 0..6 get outlines here. Controls 7 and 8 lie inside the camera panel, which
    // draws them itself.
    for (int i = 0; i < 7; ++i) {
        const bar_button& b = bar_buttons[i];
        bar.frame(b.x1, b.y1 - BAR_TOP, b.x2 - b.x1 + 1, b.y2 - b.y1 + 1, bar_dark);
    }
    bar.fill(153, 176 - BAR_TOP, 118, 8, bar_dark);
    bar.fill(150, 185 - BAR_TOP, 52, 11, shade(pal::metal, 1));
    bar.fill(214, 185 - BAR_TOP, 52, 11, shade(pal::metal, 1));
    // The bar picture is placed at the bar's screen position.
    p.push_back(bar.picture("rply", 0, BAR_TOP));
    const char* cameras[4] = {"rpic", "rpac", "rpmc", "rptc"};
    // Each camera mode gets one picture of the whole panel, placed at the panel's screen position.
    for (int m = 0; m < 4; ++m) p.push_back(camera_panel(m).picture(cameras[m], CAMERA_PANEL_X, CAMERA_PANEL_Y));
    // The "bof" numbers run opposite to the control indices: k = 0 is control 6 and k = 6 is
    // control 0.
    for (int k = 0; k <= 6; ++k) {
        const int i = 6 - k; // "bof6" is control 0
        p.push_back(bar_button_image(i, false).picture("bof" + std::to_string(k), bar_buttons[i].x1, bar_buttons[i].y1));
    }
    // Pressed images start at k = 1, so they cover controls 5 down to 0; control 6 has no pressed
    // picture.
    for (int k = 1; k <= 6; ++k) {
        const int i = 6 - k;
        p.push_back(bar_button_image(i, true).picture("bon" + std::to_string(k), bar_buttons[i].x1, bar_buttons[i].y1));
    }
    p.push_back(zoom_image().picture("zoom", bar_buttons[7].x1, bar_buttons[7].y1));
    p.push_back(pan_image().picture("pann", bar_buttons[8].x1, bar_buttons[8].y1));
    // The bank is built before the preview is assembled, so the composite goes only into
    // preview_extra and not into the bank's pictures.
    bank_output b = plain_bank("sdgame.vsh", SHAPE2D_VSH, p);
    // The preview's view of the bar in camera mode 2 with play pressed.
    canvas whole(320, 200 - BAR_TOP);
    // The composite uses the bar, the mode-2 camera panel, and every raised button except bof3,
    // whose place is taken by its pressed version bon3.
    for (const shape2d_picture& q : p) {
        // rfind with position 0 can only match at the start of the string, so it works as a prefix
        // test for "bof".
        if (q.id != "rply" && q.id != "rpmc" && q.id.rfind("bof", 0) != 0 && q.id != "bon3") continue;
        if (q.id == "bof3") continue;
        canvas piece(q.width, q.height);
        piece.pixels = q.pixels;
        // Positions are stored as screen coordinates, so BAR_TOP is subtracted to get the bar
        // canvas row.
        whole.paste(piece, q.pos_x, q.pos_y - BAR_TOP);
    }
    b.preview_extra.push_back(whole.picture("(together)"));
    return b;
}

// --- sdgame2: explosions and arrows ----------------------------------------------------------

canvas explosion(int w, int h, int seed)
{
    // Pixels outside the ragged outline keep the transparent index.
    canvas c(w, h, pal::transparent);
    const double cx = w / 2.0, cy = h / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel centres are scaled to -1..1 across the width and height separately. The blast
            // therefore fits its box as an ellipse, even in a box that is not square.
            const double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
            const double a = std::atan2(dy, dx);
            // The outline radius wobbles with angle. The three terms keep it between 0.56 and 1.0,
            // so the blast never reaches past its box.
            const double edge = 0.78 + 0.14 * std::sin(7 * a + seed) + 0.08 * std::sin(11 * a + 2 * seed);
            // d is the distance divided by the local outline radius, so d ≤ 1 means the pixel is
            // inside the ragged outline.
            const double d = std::sqrt(dx * dx + dy * dy) / edge;
            if (d > 1) continue;
            // Bands by d from the outside in: red above 0.8, orange from 0.6, yellow from 0.35,
            // and the brightest yellow at the core.
            uint8_t colour = d > 0.8 ? shade(pal::reds, 6) : d > 0.6 ? shade(pal::oranges, 10) : d > 0.35 ? shade(pal::yellows, 13) : shade(pal::yellows, 15);
            // A hash on x, y and seed turns about one pixel in nine into a grey speck, but only in
            // the outer half (d > 0.5).
            if (((x * 7 + y * 13 + seed) % 9) == 0 && d > 0.5) colour = shade(pal::grey, 3);
            c.set(x, y, colour);
        }
    return c;
}

bank_output sdgame2()
{
    std::vector<shape2d_picture> p;
    // Three sizes, painted with seeds 3, 8 and 13 so that their outlines differ.
    const int sizes[3][2] = {{40, 34}, {52, 44}, {64, 54}};
    for (int k = 0; k < 3; ++k) {
        const canvas e = explosion(sizes[k][0], sizes[k][1], 3 + 5 * k);
        // The last two arguments are half the picture's size: 20, 17 for the 40 x 34 blast.
        p.push_back(e.picture("ex0" + std::to_string(k + 1), 0, 0, sizes[k][0] / 2, sizes[k][1] / 2));
    }
    // Left and right arrows share one 24 x 15 layout and one screen position; only the direction
    // and the id change.
    for (const int dir : {-1, 1}) {
        canvas a(24, 15, pal::transparent);
        draw_arrow(a, 0, 0, 24, 15, dir, shade(pal::yellows, 14), pal::black);
        p.push_back(a.picture(dir < 0 ? "left" : "righ", 148, 93));
    }
    return plain_bank("sdgame2.xvs", SHAPE2D_XVS, p);
}

// --- the dashboard --------------------------------------------------------------------------

constexpr int DASH_Y = 140;
// The instrument panel lies at screen x 104..215 and y 144..171. The wheel rim can cross it, which
// is why the ins/inm pictures exist.
constexpr int PANEL_X = 104, PANEL_Y = 144, PANEL_W = 112, PANEL_H = 28;
constexpr int GBOX_X = 244, GBOX_Y = 148, GBOX_W = 48, GBOX_H = 40;
// The drawing of a gear number (the lettering's digits) is 5 pixels wide.
constexpr int GEAR_NUMBER_WIDTH = 5;
// The wheel's centre is at row 214, below the 200-row screen, so only the top arc of the 66 x 42
// ellipse shows. The rim is 6 pixels thick.
constexpr double WHEEL_X = 160, WHEEL_Y = 214, WHEEL_RX = 66, WHEEL_RY = 42, RIM = 6;
// The wheel box covers screen x 88..231 and y 172..199. The turned wheel pictures are cropped to
// this box.
constexpr int WHEEL_BOX_X = 88, WHEEL_BOX_Y = 172, WHEEL_BOX_W = 144, WHEEL_BOX_H = 28;
// The wheel is drawn at three angles: -25°, 0 and +25°.
constexpr double WHEEL_TURN_DEGREES = 25;
// 31 entries at 1.5° each span 0° to 45° from straight up.
constexpr int MARKER_ENTRIES = 31;
constexpr int DIGIT_W = 8, DIGIT_H = 12;
constexpr double MARKER_DEGREES_PER_ENTRY = 1.5;

const uint8_t rim_colour = shade(pal::grey, 2), rim_light = shade(pal::grey, 9);

// True where the rim of the wheel turned by degrees covers screen pixel (x, y).
bool on_rim(double degrees, int x, int y)
{
    // Positive degrees turn clockwise on screen, because y grows downward.
    const double a = degrees * pi / 180;
    const double dx = x + 0.5 - WHEEL_X, dy = y + 0.5 - WHEEL_Y;
    // (u, v) is the pixel's offset rotated into the unturned wheel's own axes. This lets one fixed
    // ellipse test serve every turn.
    const double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
    // The value is below 1 inside the ellipse. inner uses both radii shrunk by RIM, so a rim pixel
    // is inside outer and on or outside inner.
    const double outer = (u * u) / (WHEEL_RX * WHEEL_RX) + (v * v) / (WHEEL_RY * WHEEL_RY);
    const double inner = (u * u) / ((WHEEL_RX - RIM) * (WHEEL_RX - RIM)) + (v * v) / ((WHEEL_RY - RIM) * (WHEEL_RY - RIM));
    if (outer <= 1 && inner >= 1) return true;
    // Two spokes from the hub up to the rim at 50 degrees either side.
    for (int side : {-1, 1}) {
        // Each spoke's end is on the inner ellipse, 50° either side of straight up.
        const double s = side * 50 * pi / 180;
        const double ex = std::sin(s) * (WHEEL_RX - RIM), ey = -std::cos(s) * (WHEEL_RY - RIM);
        // t is the projection of the pixel onto the hub-to-end segment, clamped to 0..1. The
        // distance below is therefore to the nearest point of that segment.
        const double t = std::clamp((u * ex + v * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        // Pixels within 3.2 of the segment count as spoke, but only inside the outer ellipse.
        if (std::hypot(u - t * ex, v - t * ey) < 3.2 && outer <= 1) return true;
    }
    return false;
}

canvas dashboard_body()
{
    // The canvas is 320 x 60 and covers screen rows 140..199. Shapes are placed at screen y minus
    // DASH_Y.
    canvas c(320, 200 - DASH_Y);
    c.vgradient(0, 0, 320, c.height, pal::earth, 6, 1);
    c.fill(0, 0, 320, 1, shade(pal::earth, 11));
    c.fill(0, 1, 320, 1, shade(pal::earth, 8));
    // The cowl over the instruments.
    c.ellipse(160, 3, 74, 9, shade(pal::earth, 2));
    // A dark surround, 3 pixels wider on each side and 2 taller top and bottom, frames the
    // instrument panel's place.
    c.fill(PANEL_X - 3, PANEL_Y - DASH_Y - 2, PANEL_W + 6, PANEL_H + 4, shade(pal::earth, 1));
    // Air vents on the left, the gearbox well on the right.
    for (int k = 0; k < 4; ++k) {
        // Four vents, 16 apart, each with grey slats every 3 rows.
        c.bevel(14 + 16 * k, 12, 12, 18, shade(pal::earth, 2), shade(pal::earth, 8), shade(pal::grey, 3));
        for (int y = 15; y < 28; y += 3) c.fill(15 + 16 * k, y, 10, 1, shade(pal::grey, 6));
    }
    // The gearbox well extends 3 pixels around the gate on every side.
    c.bevel(GBOX_X - 3, GBOX_Y - DASH_Y - 3, GBOX_W + 6, GBOX_H + 6, shade(pal::earth, 9), shade(pal::earth, 1), shade(pal::earth, 3));
    return c;
}

// The dashboard with the wheel turned by degrees drawn in (screen rows DASH_Y..199).
canvas dashboard_with_wheel(double degrees)
{
    canvas c = dashboard_body();
    // Every screen pixel in rows 140..199 is tested. A rim pixel is dark if the pixel two rows
    // above is also rim, and light otherwise, which gives the rim a light upper edge.
    for (int y = DASH_Y; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (on_rim(degrees, x, y)) c.set(x, y - DASH_Y, on_rim(degrees, x, y - 2) ? rim_colour : rim_light);
    return c;
}

void dial(canvas& c, const dashboard_dial& d, bool red_zone)
{
    // The black face reaches 2 pixels past the needle length, and the ring lies just outside the
    // face.
    c.disc(d.centre_x, d.centre_y, d.needle + 2, pal::black);
    c.ring(d.centre_x, d.centre_y, d.needle + 1.6, d.needle + 2.6, shade(pal::metal, 12));
    for (int k = 0; k <= 10; ++k) {
        // Eleven ticks are spread evenly from first_degrees to last_degrees. Zero degrees points
        // straight up and angles grow clockwise (x uses sin, y subtracts cos).
        const double a = (d.first_degrees + (d.last_degrees - d.first_degrees) * k / 10.0) * pi / 180;
        // With red_zone set, the last three ticks (k = 8, 9, 10) are red.
        const uint8_t colour = red_zone && k >= 8 ? shade(pal::reds, 13) : pal::white;
        // Each tick is a radial run from needle - 2 to needle + 0.5 in half-pixel steps. floor(v +
        // 0.5) rounds to the nearest pixel.
        for (double r = d.needle - 2.0; r <= d.needle + 0.5; r += 0.5)
            c.set(static_cast<int>(std::floor(d.centre_x + 0.5 + r * std::sin(a))), static_cast<int>(std::floor(d.centre_y + 0.5 - r * std::cos(a))), colour);
    }
    // The hub is drawn last so it covers the inner ends of the needles' space.
    c.disc(d.centre_x + 0.5, d.centre_y + 0.5, 1.5, shade(pal::metal, 9));
}

std::vector<bank_output> dashboard_banks(const std::string& id)
{
    // The pictures are drawn from the same dashboard_layout that the car data uses, so the dials,
    // digits, gear slots and marker line up with it.
    const dashboard_geometry g = dashboard_layout(id);
    std::vector<shape2d_picture> a;
    // The roof strip is 320 x 6 and is placed at the top of the screen.
    canvas roof(320, 6);
    roof.vgradient(0, 0, 320, 6, pal::metal, 2, 6);
    a.push_back(roof.picture("roof", 0, 0));
    // The centred wheel is kept for the "dash" picture. The three cropped wheel pictures are drawn
    // separately below.
    const canvas centred = dashboard_with_wheel(0);
    const char* wheels[3] = {"whl1", "whl2", "whl3"};
    for (int k = 0; k < 3; ++k) {
        // k = 0, 1, 2 give -25°, 0 and +25° for whl1, whl2 and whl3. The crop starts at dashboard
        // row 172 - 140 = 32.
        const canvas turned = dashboard_with_wheel((k - 1) * WHEEL_TURN_DEGREES);
        a.push_back(turned.crop(WHEEL_BOX_X, WHEEL_BOX_Y - DASH_Y, WHEEL_BOX_W, WHEEL_BOX_H).picture(wheels[k], WHEEL_BOX_X, WHEEL_BOX_Y));
    }
    canvas panel(PANEL_W, PANEL_H, shade(pal::earth, 1));
    // With the layout's digits at x 14, 22, 30 and y 8, the window is x 12, y 6, width 30 + 8 + 2
    // - 12 = 28 and height 16.
    if (g.digital_speedometer) {
        // A dark window with a metal frame around the three digits.
        const int x = g.digits[0][0] - 2, y = g.digits[0][1] - 2;
        // The width runs from 2 pixels left of the first digit to 2 pixels right of the third
        // digit's far edge.
        const int w = g.digits[2][0] + DIGIT_W + 2 - x, h = DIGIT_H + 4;
        panel.fill(x, y, w, h, pal::black);
        panel.frame(x - 1, y - 1, w + 2, h + 2, shade(pal::metal, 12));
    } else {
        dial(panel, g.speedometer, false);
    }
    // The rev counter is always a dial, and the only one drawn with a red zone.
    dial(panel, g.rev_counter, true);
    // Warning lamps between the dials.
    panel.disc(50, 9, 2, shade(pal::reds, 5));
    panel.disc(56, 9, 2, shade(pal::yellows, 6));
    panel.disc(62, 9, 2, shade(pal::greens, 5));
    panel.fill(48, 16, 17, 6, pal::black);
    panel.frame(47, 15, 19, 8, shade(pal::metal, 6));
    a.push_back(panel.picture("ins2", PANEL_X, PANEL_Y));
    // The gate canvas is the same size as the gearbox box and is placed at its screen position.
    canvas gate(GBOX_W, GBOX_H, shade(pal::metal, 5));
    gate.frame(0, 0, GBOX_W, GBOX_H, shade(pal::metal, 10));
    // The neutral lane runs along row knob[0]. It spans from gear 1's slot to gear 6's, one pixel
    // past each: x 19 to 41 with this layout.
    const int lane_y = g.knob[0][1];
    gate.fill(g.knob[1][0] - 1, lane_y, g.knob[6][0] - g.knob[1][0] + 3, 2, pal::black);
    for (int gear = 1; gear <= 6; ++gear) {
        const int x = g.knob[static_cast<size_t>(gear)][0], y = g.knob[static_cast<size_t>(gear)][1];
        // Each slot joins its gear's position to the lane, 3 pixels wide. Gear 1 at (20, 10) with
        // lane row 20 fills rows 10..21, overlapping the lane's 2 rows.
        gate.fill(x - 1, std::min(y, lane_y), 3, std::abs(y - lane_y) + 2, pal::black);
        // The number centred on its slot, above a slot that goes up from the
        // lane, below one that goes down.
        const std::string n = std::to_string(gear);
        // Gear 1 at row 10 puts its number at row 1. Gear 2 at row 30 puts it at row 32.
        gate.text(art_lettering(), n, x - GEAR_NUMBER_WIDTH / 2, y < lane_y ? y - 9 : y + 2, shade(pal::metal, 10));
    }
    a.push_back(gate.picture("gbox", GBOX_X, GBOX_Y));
    for (int side : {-1, 1}) {
        // For each turned wheel, over holds the rim pixels that cross the instrument panel. mask
        // is 0 on those pixels and 255 everywhere else.
        canvas over(PANEL_W, PANEL_H, 0), mask(PANEL_W, PANEL_H, 255);
        for (int y = 0; y < PANEL_H; ++y)
            for (int x = 0; x < PANEL_W; ++x)
                if (on_rim(side * WHEEL_TURN_DEGREES, PANEL_X + x, PANEL_Y + y)) {
                    over.set(x, y, rim_colour);
                    mask.set(x, y, 0);
                }
        // ins1 and inm1 go with the left turn (-25°), ins3 and inm3 with the right. ins2 is the
        // plain panel.
        const std::string n = side < 0 ? "1" : "3";
        a.push_back(over.picture("ins" + n, PANEL_X, PANEL_Y));
        a.push_back(mask.picture("inm" + n, PANEL_X, PANEL_Y));
    }
    // The dashboard shows the gearbox gate without the knob; the knob is
    // drawn only while the gear changes.
    canvas dash = centred;
    // The gate is pasted on without a knob.
    dash.paste(gate, GBOX_X, GBOX_Y - DASH_Y);
    a.push_back(dash.picture("dash", 0, DASH_Y));
    // Digits of a digital speedometer (used by a car whose speedometer centre is at row 0).
    const font_spec led = font_fontled();
    for (int d = 0; d <= 9; ++d) {
        canvas digit(DIGIT_W, DIGIT_H, pal::black);
        digit.text(led, "8", 1, 2, shade(pal::greens, 2), 1);
        digit.text(led, std::to_string(d), 1, 2, shade(pal::greens, 13), 1);
        a.push_back(digit.picture("dig" + std::to_string(d)));
    }

    std::vector<shape2d_picture> b;
    // The knob and its mask start from 0 and 255. The mask becomes 0 wherever the knob has a
    // non-zero pixel, so knob colours must not use index 0.
    canvas knob(9, 9, 0), knob_mask(9, 9, 255);
    knob.disc(4.5, 4.5, 4.5, shade(pal::reds, 6));
    knob.disc(4.5, 4.5, 3.5, shade(pal::reds, 10));
    knob.disc(3.5, 3.5, 1.2, shade(pal::reds, 15));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            if (knob.get(x, y) != 0) knob_mask.set(x, y, 0);
    // The last two arguments are 4, 4, half of the 9 x 9 size, as the dot's 2, 2 are half of 5 x
    // 5.
    b.push_back(knob.picture("gnob", 0, 0, 4, 4));
    b.push_back(knob_mask.picture("gnab", 0, 0, 4, 4));
    canvas dot(5, 5, 0), dot_mask(5, 5, 255);
    dot.disc(2.5, 2.5, 2.5, shade(pal::yellows, 14));
    dot.set(2, 2, pal::white);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (dot.get(x, y) != 0) dot_mask.set(x, y, 0);
    // The dot gets a white highlight pixel at its centre and is masked the same way as the knob.
    b.push_back(dot.picture("dot ", 0, 0, 2, 2));
    b.push_back(dot_mask.picture("dota", 0, 0, 2, 2));
    // dot1 and dot2 are plain 5 x 5 canvases with nothing drawn on them.
    b.push_back(canvas(5, 5).picture("dot1", 0, 0, 2, 2));
    b.push_back(canvas(5, 5).picture("dot2", 0, 0, 2, 2));
    // stda holds the dashboard pictures (a) and stdb holds the knob and dot pictures (b). Only
    // stdb is given layouts.
    bank_output banks[2] = {plain_bank("stda" + id + ".vsh", SHAPE2D_VSH, a), plain_bank("stdb" + id + ".pvs", SHAPE2D_PVS, b, {2, 1, 3})};
    // The preview's view of the parts together: wheel turned right, knob in
    // second gear, the marker where steering 120 puts it, needles at rest.
    canvas whole(320, 200, pal::sky_colour);
    // The preview's backdrop is sky on the top half and ground on the bottom half.
    whole.fill(0, 100, 320, 100, pal::ground);
    // put rebuilds a canvas from a picture's pixels so it can be pasted. The skip argument goes
    // through to paste unchanged.
    auto put = [&](const shape2d_picture& p, int x, int y, int skip) {
        canvas piece(p.width, p.height);
        piece.pixels = p.pixels;
        whole.paste(piece, x, y, skip);
    };
    // In a, index 0 is the roof and index 3 is whl3, the wheel turned +25°, which matches the
    // right turn of the ins3 rim added below.
    put(a[0], 0, 0, -1);
    put(dash.picture("dash"), 0, DASH_Y, -1);
    put(a[3], WHEEL_BOX_X, WHEEL_BOX_Y, -1);
    canvas instruments = panel;
    // The +25° rim pixels are burnt into a copy of the panel, the same pixels that ins3 carries.
    for (int y = 0; y < PANEL_H; ++y)
        for (int x = 0; x < PANEL_W; ++x)
            if (on_rim(WHEEL_TURN_DEGREES, PANEL_X + x, PANEL_Y + y)) instruments.set(x, y, rim_colour);
    if (!g.digital_speedometer) {
        // Needle end 0 is the first position, first_degrees, which is the needle at rest.
        const std::array<int, 2> end = dashboard_needle_ends(g.speedometer, g.speedometer_positions)[0];
        instruments.line(g.speedometer.centre_x, g.speedometer.centre_y, end[0], end[1], g.speedometer_colour);
    }
    const std::array<int, 2> rev_end = dashboard_needle_ends(g.rev_counter, g.rev_counter_positions)[0];
    instruments.line(g.rev_counter.centre_x, g.rev_counter.centre_y, rev_end[0], rev_end[1], g.rev_counter_colour);
    whole.paste(instruments, PANEL_X, PANEL_Y);
    canvas box = gate;
    // Subtracting 4 centres the 9 x 9 knob on gear 2's slot. Index 0 goes to paste as its last
    // argument.
    box.paste(knob, g.knob[2][0] - 4, g.knob[2][1] - 4, 0);
    whole.paste(box, GBOX_X, GBOX_Y);
    // Entry 15 is steering 15 x 8 = 120. That is at least 88, so it sits on the turned rim; the -2
    // centres the 5 x 5 dot.
    whole.paste(dot, g.marker[15][0] - 2, g.marker[15][1] - 2, 0);
    banks[0].preview_extra.push_back(whole.picture("(together)"));
    // The two banks are copied out, stda first and then stdb.
    return {banks[0], banks[1]};
}

} // namespace

const std::vector<std::string>& dashboard_car_ids()
{
    // The list is built once, on first use. Its order sets the order of the dashboard banks in
    // race_banks.
    static const std::vector<std::string> ids = {"coun", "zora", "bulk"};
    return ids;
}

dashboard_geometry dashboard_layout(const std::string& car_id)
{
    std::string id = car_id;
    // The id is lowercased, so "COUN" and "coun" pick the same options. The cast to unsigned char
    // keeps tolower defined for bytes above 127.
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    dashboard_geometry g;
    g.speedometer = {26, 14, 10, -135, 135};
    g.rev_counter = {86, 14, 10, -135, 100};
    // 0 .. 200 on the speedometer, 0 .. 8064 rpm on the rev counter.
    g.speedometer_positions = 81;
    // The speedometer has 81 positions over 0..200, which is 2.5 per step. The rev counter has 64
    // over 0..8064 rpm, which is 128 rpm per step.
    g.rev_counter_positions = 64;
    g.speedometer_colour = shade(pal::yellows, 14);
    // One car has both needles in one colour (a colour word below 256).
    g.rev_counter_colour = id == "coun" ? g.speedometer_colour : shade(pal::reds, 13);
    // The hauler has a digital speedometer where the others have the dial.
    g.digital_speedometer = id == "bulk";
    // The three digit origins are 8 apart, one DIGIT_W each, so the digits sit side by side. The
    // window in dashboard_banks is framed around them.
    g.digits = {{{14, 8}, {22, 8}, {30, 8}}};
    // Gearbox window: neutral lane across the middle; odd gears up, even down.
    g.knob = {{{30, 20}, {20, 10}, {20, 30}, {30, 10}, {30, 30}, {40, 10}, {40, 30}}};
    // The marker rides on the rim of the wheel picture shown: the centred one
    // below steering 88 (entry 11), the turned one from there on.
    for (int m = 0; m < MARKER_ENTRIES; ++m) {
        // Entry m stands for steering 8·m. From m = 11 (steering 88) on, the marker sits on the
        // +25° wheel; below that, on the centred wheel.
        const double turn = (m * 8 >= 88 ? WHEEL_TURN_DEGREES : 0) * pi / 180;
        // The turn is subtracted here and added back by the rotation below. The marker thus ends
        // at m x 1.5° from straight up while lying on the turned wheel's rim.
        const double local = m * MARKER_DEGREES_PER_ENTRY * pi / 180 - turn;
        // The point lies on the mid-rim ellipse, with radii 63 x 39, measured clockwise from the
        // top of the unturned wheel.
        const double u = (WHEEL_RX - RIM / 2) * std::sin(local), v = -(WHEEL_RY - RIM / 2) * std::cos(local);
        // The point is rotated by the turn, moved to the wheel centre and rounded to the nearest
        // pixel. For m = 0 that gives (160, 175).
        g.marker.push_back({static_cast<int>(std::lround(WHEEL_X + u * std::cos(turn) - v * std::sin(turn))),
                            static_cast<int>(std::lround(WHEEL_Y + u * std::sin(turn) + v * std::cos(turn)))});
    }
    return g;
}

std::vector<std::array<int, 2>> dashboard_needle_ends(const dashboard_dial& d, int positions)
{
    std::vector<std::array<int, 2>> ends;
    // Positions are spaced evenly from first to last inclusive. One position gives only the first
    // angle, and zero gives an empty list.
    for (int k = 0; k < positions; ++k) {
        const double t = positions > 1 ? static_cast<double>(k) / (positions - 1) : 0.0;
        const double a = (d.first_degrees + (d.last_degrees - d.first_degrees) * t) * pi / 180;
        // The floor of x + 0.5 rounds to the nearest pixel, the same rounding the dial's ticks
        // use.
        ends.push_back({static_cast<int>(std::floor(d.centre_x + 0.5 + d.needle * std::sin(a))),
                        static_cast<int>(std::floor(d.centre_y + 0.5 - d.needle * std::cos(a)))});
    }
    return ends;
}

std::vector<bank_output> race_banks()
{
    // Each panorama is painted at scale 1 and cut into its four sky pictures, followed by the
    // replay bar and the explosions.
    std::vector<bank_output> out = {
        sky_bank("desert.pvs", SHAPE2D_PVS, desert_panorama(1), {1, 2, 3, 0}),
        sky_bank("tropical.xvs", SHAPE2D_XVS, tropical_panorama(1), {0}),
        sky_bank("alpine.vsh", SHAPE2D_VSH, alpine_panorama(1), {0}),
        sky_bank("city.pvs", SHAPE2D_PVS, city_panorama(1), {3, 3, 2, 1}),
        sky_bank("country.vsh", SHAPE2D_VSH, country_panorama(1), {0}),
        sdgame(),
        sdgame2(),
    };
    // Each car id adds two banks, stda and stdb, so the three ids add six.
    for (const std::string& id : dashboard_car_ids())
        for (bank_output& b : dashboard_banks(id)) out.push_back(std::move(b));
    return out;
}

std::vector<art_picture> sky_art_pictures()
{
    std::vector<art_picture> out;
    for (const auto& p : panoramas) {
        // The scale-1 painting is used only to find each piece's top row; the pixels come from the
        // scale-4 painting.
        const canvas low = p.paint(1);
        const canvas high = p.paint(4);
        int x = 0;
        for (int i = 0; i < 4; ++i) {
            const int top = picture_top(low, i);
            // The crop coordinates are the scale-1 ones multiplied by four. Piece 1, for example,
            // starts at x 1280 and is 768 wide.
            const canvas piece = high.crop(4 * x, 4 * top, 4 * piece_widths[i], 4 * (PANORAMA_HEIGHT - top));
            out.push_back({std::string("skyboxes/") + p.theme + "-" + piece_ids[i] + ".png", piece.width, piece.height,
                           canvas_rgba(piece, 1)});
            x += piece_widths[i];
        }
    }
    return out;
}
