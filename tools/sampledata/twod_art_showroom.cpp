// SPDX-License-Identifier: GPL-2.0-or-later
// The car menu's pictures (sdcsel): the showroom the car turns in ("stop",
// the top 103 rows of the screen) and the acceleration graph's background
// ("grap"), whose grid lies on the graph's scale.
#include "tools/sampledata/twod_art.h"
#include "tools/sampledata/twod_art_util.h"
#include "tools/sampledata/twod_fonts.h"
#include "tools/sampledata/twod_palette.h"

namespace {

using pal::shade;

// The turntable under the car: the car stands 3000 units in front of the eye
// and 840 below it, which the menu's projection puts at (160, 50); a disc of
// about 1450 units round it looks like this ellipse.
constexpr int TABLE_X = 160, TABLE_Y = 52, TABLE_RX = 112, TABLE_RY = 23;
// Where the floor meets the back wall (a wall about 6000 units away).
constexpr int WALL_BOTTOM = 27;

// The graph: its place, and the plot's scale (the menu plots the drive speed
// from x 28, 38 pixels for 40 s, and from row 181 up, 64 rows for 150).
constexpr int GRAP_X = 27, GRAP_Y = 112, GRAP_W = 44, GRAP_H = 72;
constexpr int PLOT_X = 28, PLOT_SECONDS_PIXELS = 38, PLOT_SECONDS = 40;
constexpr int PLOT_BOTTOM = 181, PLOT_HEIGHT = 64, PLOT_SPEED_SCALE = 150;

canvas showroom(int scale)
{
    canvas c(320, 103, 0, scale);
    // The back wall: panels between pillars, lamps along the top.
    c.vgradient(0, 0, 320, WALL_BOTTOM, pal::metal, 3, 7);
    for (int x = 0; x < 320; x += 40) {
        c.fill(x, 0, 3, WALL_BOTTOM, shade(pal::metal, 2));
        c.fill(x + 3, 0, 1, WALL_BOTTOM, shade(pal::metal, 10));
    }
    for (int x = 20; x < 320; x += 40) c.ellipse(x, 3, 7, 2, shade(pal::yellows, 14));
    c.fill(0, WALL_BOTTOM - 2, 320, 2, shade(pal::metal, 1));
    c.text_shadowed(font_lettering(), "SHOWROOM", 8, 8, shade(pal::yellows, 14), pal::black);
    // The floor: tiles in perspective towards a point above the wall.
    c.vgradient(0, WALL_BOTTOM, 320, 103 - WALL_BOTTOM, pal::tarmac, 5, 10);
    for (int k = -8; k <= 8; ++k) {
        const double far_x = 160 + k * 18.0, near_x = 160 + k * 64.0;
        c.line(static_cast<int>(far_x), WALL_BOTTOM, static_cast<int>(near_x), 102, shade(pal::tarmac, 3));
    }
    for (const int y : {31, 37, 46, 60, 80}) c.fill(0, y, 320, 1, shade(pal::tarmac, 3));
    // Light falling from the lamps onto the floor round the table.
    c.ellipse(TABLE_X, TABLE_Y + 2, TABLE_RX + 26, TABLE_RY + 9, shade(pal::tarmac, 12));
    // The turntable: its rim, its top and a ring.
    c.ellipse(TABLE_X, TABLE_Y + 3, TABLE_RX, TABLE_RY, shade(pal::metal, 2));
    c.ellipse(TABLE_X, TABLE_Y, TABLE_RX, TABLE_RY, shade(pal::metal, 11));
    c.ellipse(TABLE_X, TABLE_Y, TABLE_RX - 10, TABLE_RY - 3, shade(pal::metal, 9));
    c.ellipse(TABLE_X, TABLE_Y, TABLE_RX - 14, TABLE_RY - 5, shade(pal::metal, 12));
    return c;
}

int plot_x(int seconds) { return PLOT_X + PLOT_SECONDS_PIXELS * seconds / PLOT_SECONDS - GRAP_X; }
int plot_y(int speed) { return PLOT_BOTTOM - speed * PLOT_HEIGHT / PLOT_SPEED_SCALE - GRAP_Y; }

canvas graph_background()
{
    canvas c(GRAP_W, GRAP_H, shade(pal::ice, 14));
    for (int s = 0; s <= PLOT_SECONDS; s += 10) c.fill(plot_x(s), 0, 1, GRAP_H, shade(pal::ice, 10));
    for (int v = 0; v <= PLOT_SPEED_SCALE; v += 25) c.fill(0, plot_y(v), GRAP_W, 1, shade(pal::ice, v % 50 == 0 ? 8 : 11));
    c.frame(0, 0, GRAP_W, GRAP_H, shade(pal::metal, 2));
    return c;
}

} // namespace

bank_output showroom_bank()
{
    return plain_bank("sdcsel.vsh", SHAPE2D_VSH,
                      {graph_background().picture("grap", GRAP_X, GRAP_Y), showroom(1).picture("stop")});
}

art_picture showroom_art_picture() { return {"menus/showroom.png", 640, 206, canvas_rgba(showroom(4), 2)}; }
