// SPDX-License-Identifier: GPL-2.0-or-later
// The menu and title pictures: the palette and mouse cursor (sdmain), the
// producer and title pictures (sdtitl), the credits arrow (sdcred), the main
// menu (sdmsel), the opponent screen and portraits (sdosel), and the
// opponents' results pictures (opp<n>lose, opp<n>win); the showroom is in
// twod_art_showroom.
#include <algorithm>
#include <cmath>

#include "tools/sampledata/twod_art.h"
#include "tools/sampledata/twod_art_util.h"
#include "tools/sampledata/twod_fonts.h"
#include "tools/sampledata/twod_palette.h"

namespace {

using pal::shade;

// --- sdmain: palette and cursor ----------------------------------------------------

// The cursor: 'o' outline, 'w' face, 'y' tip, '.' transparent.
const std::vector<std::string> cursor_art = {
    "o..........", "oo.........", "oyo........", "owwo.......", "owwwo......", "owwwwo.....", "owwwwwo....",
    "owwwwwwo...", "owwwwwwwo..", "owwwwwwwwo.", "owwwwoooooo", "owwoowo....", "owo.owwo...", "oo..owwo...",
    "o....owwo..", ".....owwo..", "......oo...",
};

bank_output sdmain()
{
    const int w = static_cast<int>(cursor_art[0].size()), h = static_cast<int>(cursor_art.size());
    canvas picture(w, h), mask(w, h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char k = cursor_art[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (k == '.') continue;
            mask.set(x, y, 0);
            picture.set(x, y, k == 'w' ? pal::white : k == 'y' ? pal::yellow : pal::black);
        }
    bank_output b = plain_bank("sdmain.pvs", SHAPE2D_PVS, {picture.picture("smou"), mask.picture("mmou")}, {1, 2});
    b.entries.insert(b.entries.begin(), shape2d_palette_entry(pal::palette_bytes()));
    shape2d_picture palette_picture;
    palette_picture.id = "!pal";
    palette_picture.width = 16;
    palette_picture.height = 16;
    for (int i = 0; i < 256; ++i) palette_picture.pixels.push_back(static_cast<uint8_t>(i));
    b.loaded.insert(b.loaded.begin(), palette_picture);
    return b;
}

// --- sdtitl: producer and title ------------------------------------------------------

canvas producer_picture()
{
    canvas c(256, 96);
    c.vgradient(0, 0, 256, 96, pal::violets, 1, 5);
    c.frame(0, 0, 256, 96, shade(pal::violets, 10));
    // A wheel of eight spokes as the studio's mark.
    c.ring(52, 48, 22, 28, shade(pal::neon, 8));
    c.ring(52, 48, 24, 26, shade(pal::neon, 13));
    for (int k = 0; k < 8; ++k) {
        const double a = k * std::acos(-1.0) / 4;
        c.line(52, 48, static_cast<int>(52 + 22 * std::sin(a)), static_cast<int>(48 - 22 * std::cos(a)), shade(pal::neon, 11));
    }
    c.disc(52, 48, 5, shade(pal::neon, 14));
    c.text_shadowed(art_lettering(), "MOLTAVEX", 92, 28, shade(pal::yellows, 14), pal::black, 2);
    c.text(art_lettering(), "presents", 120, 52, shade(pal::violets, 14), 1);
    c.text(art_lettering(), "a race in five landscapes", 92, 68, shade(pal::violets, 11), 1);
    return c;
}

canvas title_picture()
{
    canvas c(320, 200);
    c.vgradient(0, 0, 320, 96, pal::sky, 3, 13);
    // Mountains on the horizon at 96, the land below.
    std::vector<std::pair<double, double>> ridge = {{0, 96}};
    for (int x = 0; x <= 320; x += 8) ridge.push_back({x, 96 - 18 - 14 * std::sin(x * 0.031) - 8 * std::sin(x * 0.083 + 1)});
    ridge.push_back({320, 96});
    c.polygon(ridge, shade(pal::violets, 5));
    c.vgradient(0, 96, 320, 104, pal::grass, 8, 2);
    // The road to the horizon.
    c.polygon({{118, 200}, {202, 200}, {163, 96}, {157, 96}}, shade(pal::tarmac, 5));
    for (int k = 0; k < 7; ++k) {
        const double t0 = k / 7.0, t1 = t0 + 0.06;
        auto y = [](double t) { return 200 - 104 * std::sqrt(t); };
        c.polygon({{159.2, y(t0)}, {160.8, y(t0)}, {160.8, y(t1)}, {159.2, y(t1)}}, shade(pal::yellows, 13));
    }
    // The title, and a dark panel for the notice lines (x 8, rows 132..171).
    c.text_shadowed(art_lettering(), "TARVENDAL", 160 - canvas::text_width(art_lettering(), "TARVENDAL", 3) / 2, 18,
                    shade(pal::yellows, 15), shade(pal::reds, 4), 3);
    c.text_shadowed(art_lettering(), "VROMBO", 160 - canvas::text_width(art_lettering(), "VROMBO", 4) / 2, 46,
                    shade(pal::oranges, 13), shade(pal::reds, 3), 4);
    const picture_panel& p = TITLE_NOTICE_PANEL;
    c.bevel(p.x, p.y, p.w, p.h, shade(pal::grass, 5), pal::black, shade(pal::grass, 1), p.bevel);
    // The near car in the right lane, clear of the panel: its roof right of
    // it, its body below it.
    draw_car_front(c, 182, 188, 36, shade(pal::reds, 10), shade(pal::grey, 2), shade(pal::sky, 12), shade(pal::yellows, 15));
    draw_car_front(c, 250, 150, 30, shade(pal::sky, 6), shade(pal::grey, 2), shade(pal::sky, 13), shade(pal::yellows, 15));
    return c;
}

bank_output sdtitl()
{
    return plain_bank("sdtitl.pvs", SHAPE2D_PVS, {producer_picture().picture("prod", 32, 40), title_picture().picture("titl")},
                      {3, 1});
}

// --- sdcred: the credits arrow ------------------------------------------------------

bank_output sdcred()
{
    const uint8_t band = pal::black;
    std::vector<shape2d_picture> p;
    canvas flying(120, 20, band);
    draw_arrow(flying, 0, 0, 120, 20, -1, shade(pal::yellows, 13), shade(pal::oranges, 6));
    p.push_back(flying.picture("arrw", 100, 150));
    canvas final_arrow(120, 20, band);
    draw_arrow(final_arrow, 0, 0, 120, 20, -1, shade(pal::yellows, 15), shade(pal::reds, 8));
    p.push_back(final_arrow.picture("arow", 100, 150));
    // The flash: the arrow in a halo growing sideways. The page shows only
    // the rows from the final arrow's row down, so the frames start there.
    for (int i = 1; i <= 8; ++i) {
        canvas f(136, 20, band);
        const double grow = i * 1.2;
        f.ellipse(68, 10, 48 + grow * 2, std::min(10.0, 4 + grow), shade(pal::neon, 2 + i));
        f.ellipse(68, 10, 40 + grow, std::min(8.0, 2 + grow / 2), shade(pal::neon, 6 + i / 2));
        draw_arrow(f, 8, 0, 120, 20, -1, shade(pal::yellows, 8 + i), shade(pal::reds, 4 + i));
        p.push_back(f.picture("arw" + std::to_string(i), 92, 150));
    }
    canvas type(240, 16, band);
    type.text_centred(art_lettering(), "Thank you for playing", 120, 4, shade(pal::sky, 13));
    p.push_back(type.picture("type", 40, 178));
    return plain_bank("sdcred.xvs", SHAPE2D_XVS, p);
}

// --- sdmsel: the main menu -------------------------------------------------------------

const colour_map menu_map = {pal::black,           shade(pal::sky, 1),      shade(pal::sky, 4),     shade(pal::sky, 9),
                             pal::white,           shade(pal::grey, 11),    shade(pal::grey, 7),    shade(pal::grey, 4),
                             shade(pal::reds, 10), shade(pal::reds, 5),     shade(pal::yellows, 13), shade(pal::oranges, 11),
                             shade(pal::greens, 9), shade(pal::grass, 5),   shade(pal::sand, 10),   shade(pal::violets, 7)};

void menu_board(canvas& c, int x1, int x2, int y1, int y2, const std::string& label)
{
    c.bevel(x1, y1, x2 - x1 + 1, y2 - y1 + 1, menu_map[5], menu_map[7], menu_map[2], 2);
    c.text_centred(art_lettering(), label, (x1 + x2) / 2, y2 - 11, menu_map[4]);
}

canvas main_menu_picture(int scale)
{
    const menu_hint_look hint = menu_hint_colours();
    canvas c(320, 200, menu_map[1], scale);
    c.fill(0, 36, 320, 34, hint.band);
    for (int x = 0; x < 320; x += 2) c.set(x + (x / 2) % 2, 35, hint.band);
    // Stars, none on the rows of the hint line.
    for (int i = 0; i < 70; ++i) {
        const int y = (i * 37) % 60;
        if (y < MENU_HINT_Y - 1 || y > MENU_HINT_Y + FONT_CELL_ROWS + 1) c.set((i * 97) % 320, y, menu_map[4]);
    }
    c.fill(0, 70, 320, 130, menu_map[13]);
    c.polygon({{120, 200}, {200, 200}, {166, 70}, {154, 70}}, menu_map[7]);
    c.text_shadowed(art_lettering(), "TARVENDAL VROMBO",
                    160 - canvas::text_width(art_lettering(), "TARVENDAL VROMBO", 2) / 2, 12, menu_map[10], menu_map[9],
                    2);
    c.text_shadowed(art_lettering(), MENU_HINT_TEXT, 160 - canvas::text_width(art_lettering(), MENU_HINT_TEXT) / 2,
                    MENU_HINT_Y, hint.text, hint.shadow);
    menu_board(c, 105, 208, 119, 197, "DRIVE");
    draw_car_front(c, 157, 150, 64, menu_map[8], menu_map[0], menu_map[3], menu_map[10]);
    menu_board(c, 66, 107, 77, 120, "CAR");
    draw_spanner(c, 87, 94, 22, menu_map[5], menu_map[7], menu_map[2]);
    menu_board(c, 5, 67, 114, 170, "OPPONENT");
    draw_helmet(c, 36, 136, 28, menu_map[11], menu_map[4], menu_map[3], menu_map[0]);
    menu_board(c, 190, 253, 76, 122, "TRACKS");
    draw_track_loop(c, 222, 96, 48, 26, menu_map[6], menu_map[5], menu_map[4], menu_map[2]);
    menu_board(c, 255, 312, 116, 166, "OPTIONS");
    draw_gear_wheel(c, 284, 136, 14, menu_map[14], menu_map[2]);
    return c;
}

bank_output sdmsel() { return planar_bank("sdmsel.pes", SHAPE2D_PES, menu_map, {main_menu_picture(1).picture("scrn")}, 0x5); }

// --- opponents ----------------------------------------------------------------------------

// sdosel's colours: 0 is transparent (the pictures are drawn palette-mapped).
const colour_map portrait_map = {pal::transparent,      pal::black,             pal::white,               shade(pal::sand, 12),
                                 shade(pal::sand, 9),   shade(pal::sand, 5),    shade(pal::earth, 3),     shade(pal::yellows, 11),
                                 shade(pal::reds, 10),  shade(pal::sky, 6),     shade(pal::greens, 8),    shade(pal::yellows, 14),
                                 shade(pal::metal, 9),  shade(pal::metal, 3),   shade(pal::sky, 12),      shade(pal::violets, 9)};

// The results screen's colours: the same, with a dark backdrop for 0.
colour_map results_map()
{
    colour_map m = portrait_map;
    m[0] = shade(pal::metal, 1);
    return m;
}

struct opponent_look {
    const char* name;
    int skin;   // map index
    int hair;   // map index
    int helmet; // map index
    int stripe;
};

const opponent_look looks[7] = {
    {"nobody", 12, 13, 13, 12}, {"Ruska", 3, 6, 8, 2},   {"Bente", 4, 7, 9, 2},  {"Okoro", 5, 6, 10, 11},
    {"Lisle", 3, 7, 11, 8},     {"Darek", 4, 6, 2, 9},   {"Mireu", 5, 7, 15, 11},
};

enum class mood { neutral, happy, sad };

// A driver with the helmet pushed back, in a w x h picture of colour indices
// of the given map, frame 0..3 of the mood (blinks and mouth moves).
canvas face(const opponent_look& look, const colour_map& map, int w, int h, mood m, int frame, uint8_t background,
            int scale = 1)
{
    canvas c(w, h, background, scale);
    const double cx = w / 2.0, cy = h * 0.47, r = w * 0.34;
    const uint8_t skin = map[static_cast<size_t>(look.skin)], hair = map[static_cast<size_t>(look.hair)];
    const uint8_t helmet = map[static_cast<size_t>(look.helmet)], stripe = map[static_cast<size_t>(look.stripe)];
    const uint8_t ink = map[1], white = map[2], red = map[8], dark_skin = map[5];
    // Shoulders in the team suit.
    c.ellipse(cx, h + h * 0.05, w * 0.52, h * 0.3, helmet);
    c.fill(static_cast<int>(cx - 2), static_cast<int>(h * 0.78), 4, h, stripe);
    c.ellipse(cx, cy + r * 0.95, r * 0.35, r * 0.4, skin);
    // Head, hair and the helmet behind.
    c.ellipse(cx, cy - r * 0.25, r * 1.18, r * 1.0, helmet);
    c.fill(static_cast<int>(cx - 2), static_cast<int>(cy - r * 1.25), 4, static_cast<int>(r * 0.6), stripe);
    c.ellipse(cx, cy, r * 0.86, r * 1.02, skin);
    c.ellipse(cx, cy - r * 0.78, r * 0.8, r * 0.32, hair);
    // Eyes: open, or closed on the blink frame.
    const bool blink = frame == 2;
    for (int side : {-1, 1}) {
        const double ex = cx + side * r * 0.36, ey = cy - r * 0.12;
        if (blink) {
            c.fill(static_cast<int>(ex - 3), static_cast<int>(ey), 6, 1, ink);
        } else {
            c.ellipse(ex, ey, 3.2, 2.4, white);
            c.disc(ex + (m == mood::sad ? -0.6 : 0.6), ey + (m == mood::sad ? 0.8 : 0), 1.4, ink);
        }
        // Brows: raised when happy, slanted when sad.
        const int by = static_cast<int>(ey - 5 - (m == mood::happy ? 1 : 0));
        c.line(static_cast<int>(ex - 3), by + (m == mood::sad ? side : 0), static_cast<int>(ex + 3), by - (m == mood::sad ? side : 0), hair);
    }
    c.line(static_cast<int>(cx), static_cast<int>(cy - r * 0.05), static_cast<int>(cx - 1), static_cast<int>(cy + r * 0.25), dark_skin);
    // The mouth.
    const double my = cy + r * 0.5;
    if (m == mood::happy) {
        const double open = frame == 1 || frame == 3 ? 3.5 : 2.0;
        c.ellipse(cx, my, r * 0.38, open, ink);
        c.fill(static_cast<int>(cx - r * 0.38), static_cast<int>(my - open), static_cast<int>(r * 0.76 + 1), static_cast<int>(open), skin);
        c.fill(static_cast<int>(cx - r * 0.3), static_cast<int>(my), static_cast<int>(r * 0.6), 1, white);
    } else if (m == mood::sad) {
        c.ellipse(cx, my + 2, r * 0.3, frame == 3 ? 2.5 : 1.8, ink);
        c.fill(static_cast<int>(cx - r * 0.32), static_cast<int>(my + 2), static_cast<int>(r * 0.64 + 1), 3, skin);
        if (frame >= 1) c.disc(cx + r * 0.42, cy + r * 0.15 + frame, 1.2, map[14]);
    } else {
        c.fill(static_cast<int>(cx - r * 0.25), static_cast<int>(my), static_cast<int>(r * 0.5), 1, red);
    }
    return c;
}

canvas nobody_portrait(const colour_map& map, int w, int h)
{
    canvas c(w, h, map[13]);
    c.ellipse(w / 2.0, h * 0.45, w * 0.3, h * 0.27, map[12]);
    c.ellipse(w / 2.0, h * 1.02, w * 0.45, h * 0.3, map[12]);
    c.text_centred(art_lettering(), "?", w / 2, static_cast<int>(h * 0.45) - 8, map[2], 2);
    return c;
}

canvas opponent_screen_picture(int scale)
{
    const colour_map& m = portrait_map;
    canvas scrn(320, 182, m[13], scale);
    scrn.vgradient(0, 0, 320, 182, pal::metal, 3, 3);
    for (int y = 0; y < 182; y += 4) scrn.fill(0, y, 320, 1, m[12]);
    scrn.fill(0, 0, 320, 22, m[1]);
    scrn.text_shadowed(art_lettering(), "CHOOSE YOUR OPPONENT", 12, 7, m[11], m[8]);
    // The description's panel: its lines from (12, 33).
    const picture_panel& p = OPPONENT_DESCRIPTION_PANEL;
    scrn.bevel(p.x, p.y, p.w, p.h, m[2], m[12], m[14], p.bevel);
    // A chequered flag below the portrait.
    scrn.bevel(236, 104, 80, 64, m[2], m[12], m[13], 2);
    scrn.fill(259, 116, 2, 44, m[12]);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) scrn.fill(261 + 5 * x, 116 + 5 * y, 5, 5, (x + y) % 2 == 0 ? m[1] : m[2]);
    return scrn;
}

// The portrait (80 x 83, top right; the car menu shows it there too) and
// the frame drawn over it, which leaves the 74 x 79 pixels from (2, 2)
// for the picture.
constexpr int portrait_w = 80, portrait_h = 83;

void portrait_frame(canvas& c, int x, int y)
{
    const colour_map& m = portrait_map;
    c.frame(x, y, portrait_w, portrait_h, m[1]);
    c.frame(x + 1, y + 1, portrait_w - 2, portrait_h - 2, m[11]);
    c.fill(x + portrait_w - 4, y + 1, 2, portrait_h - 2, m[11]);
    c.fill(x + portrait_w - 2, y, 2, portrait_h, m[1]);
}

canvas portrait_picture(int i, int scale)
{
    const colour_map& m = portrait_map;
    return i == 0 ? nobody_portrait(m, portrait_w, portrait_h)
                  : face(looks[i], m, portrait_w, portrait_h, mood::neutral, 0, m[14], scale);
}

bank_output sdosel()
{
    std::vector<shape2d_picture> p;
    p.push_back(opponent_screen_picture(1).picture("scrn"));
    canvas clip(portrait_w, portrait_h, pal::transparent);
    portrait_frame(clip, 0, 0);
    p.push_back(clip.picture("clip", 240, 0));
    for (int i = 0; i < 7; ++i) p.push_back(portrait_picture(i, 1).picture("opp" + std::to_string(i), 240, 0));
    return planar_bank("sdosel.esh", SHAPE2D_ESH, portrait_map, p);
}

// The results screen's face of opponent n: frame f of its winning or losing
// mood, 64 x 80 pixels painted scale times larger.
canvas result_face(int n, bool win, int f, int scale)
{
    const colour_map m = results_map();
    return face(looks[n], m, 64, 80, win ? mood::happy : mood::sad, f, m[0], scale);
}

std::vector<bank_output> results_banks()
{
    std::vector<bank_output> out;
    const colour_map m = results_map();
    for (int n = 1; n <= 6; ++n) {
        for (const bool win : {false, true}) {
            std::vector<shape2d_picture> frames;
            for (int f = 0; f < 4; ++f)
                frames.push_back(result_face(n, win, f, 1).picture("op0" + std::to_string(f + 1)));
            const std::string file = "opp" + std::to_string(n) + (win ? "win.esh" : "lose.pes");
            out.push_back(planar_bank(file, win ? SHAPE2D_ESH : SHAPE2D_PES, m, frames, 0xA));
        }
    }
    return out;
}

} // namespace

// White letters with a black shadow on the blue band of the sky.
menu_hint_look menu_hint_colours() { return {menu_map[4], menu_map[0], menu_map[2]}; }

std::vector<bank_output> menu_banks()
{
    std::vector<bank_output> out = {sdmain(), sdtitl(), sdcred(), sdmsel(), sdosel(), showroom_bank()};
    for (bank_output& b : results_banks()) out.push_back(std::move(b));
    return out;
}

std::vector<art_picture> menu_art_pictures()
{
    std::vector<art_picture> out;
    // The menus' pictures painted at 4 x and averaged down to 2 x; the
    // opponent screen with the portrait's frame, which its overlay shows.
    out.push_back({"menus/main.png", 640, 400, canvas_rgba(main_menu_picture(4), 2)});
    out.push_back(showroom_art_picture());
    canvas opponents = opponent_screen_picture(4);
    portrait_frame(opponents, 240, 0);
    out.push_back({"menus/opponent.png", 640, 364, canvas_rgba(opponents, 2)});
    // The 74 x 79 pixels from (2, 2) of each portrait: at 4 x (painted at
    // 8 x) for the game, at 2 x (painted at 4 x) for the menus.
    for (int n = 1; n <= 6; ++n) {
        const std::string name = "opp" + std::to_string(n) + ".png";
        out.push_back({"opponents/game/" + name, 296, 316, rgba_crop(canvas_rgba(portrait_picture(n, 8), 2), 320, 8, 8, 296, 316)});
        out.push_back({"opponents/" + name, 148, 158, rgba_crop(canvas_rgba(portrait_picture(n, 4), 2), 160, 4, 4, 148, 158)});
    }
    return out;
}

std::vector<art_clip> opponent_art_clips()
{
    // Twelve frames a second, each of the four faces held for three.
    constexpr int FRAMES = 12, HOLD = 3;
    std::vector<art_clip> out;
    for (int n = 1; n <= 6; ++n)
        for (const bool win : {true, false}) {
            art_clip clip{"opponents/animations/opp" + std::to_string(n) + (win ? "win" : "lose") + ".webm", 128, 160, 12, {}};
            for (int k = 0; k < FRAMES; ++k) clip.frames.push_back(canvas_rgba(result_face(n, win, (k / HOLD) % 4, 4), 2));
            out.push_back(std::move(clip));
        }
    return out;
}
