// SPDX-License-Identifier: GPL-2.0-or-later
// Our 2D art: every 2D shape bank the race and the menus load, each with the
// file kind it is written in (all five kinds occur), its pictures, and the
// dashboard and editor geometry other data must agree with.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/shape2d_bank.h"
#include "tools/datakit/shape2d_writer.h"
#include "tools/sampledata/piece_set.h"

// One bank file: its name (with extension), its kind, the entries in file
// order, and the pictures as the game sees them after loading (planar ones
// through their colour map), for the previews and the load-back checks.
struct bank_output {
    std::string file;
    shape2d_kind kind = SHAPE2D_VSH;
    std::vector<shape2d_entry> entries;
    std::vector<shape2d_picture> loaded;
    // Pictures shown in the preview only (how the parts look together).
    std::vector<shape2d_picture> preview_extra;
};

// The menu and title banks: sdmain (palette and cursors), sdtitl, sdcred,
// sdmsel, sdosel, sdcsel, and opp1lose .. opp6win.
std::vector<bank_output> menu_banks();
// sdcsel: the car menu's showroom ("stop") and graph background ("grap").
bank_output showroom_bank();
// The race banks: the five sky banks, sdgame, sdgame2 and the dashboard
// banks stda<id> and stdb<id> of every car id in dashboard_car_ids.
std::vector<bank_output> race_banks();
// sdtedit: terrain icons, cursor frames and buffers, and one icon and mask per
// element code 0..185, rendered from the piece set's road bands.
bank_output editor_bank(const piece_set& set);

// The high-resolution mode's true-colour art, painted from the same
// descriptions as the 8-bit pictures at a larger size: a picture as RGBA
// bytes (rows one after another) and its path in the data directory, and an
// opponent's clip as its frames.
struct art_picture {
    std::string path;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};
struct art_clip {
    std::string path;
    int width = 0, height = 0, frames_per_second = 0;
    std::vector<std::vector<uint8_t>> frames; // RGBA each
};
// "skyboxes/<scenery>-<picture>.png": each horizon picture at 4 x its size,
// in the palette's colours.
std::vector<art_picture> sky_art_pictures();
// "menus/main.png", "menus/showroom.png", "menus/opponent.png" (twice the
// 8-bit pictures' size), and each opponent's portrait at 4 x the 74 x 79
// pixels the menus show ("opponents/game/opp<n>.png") and at twice that
// ("opponents/opp<n>.png").
std::vector<art_picture> menu_art_pictures();
// "opponents/animations/opp<n>win.webm" and "...lose.webm": a second of the
// results screen's faces at twice their size.
std::vector<art_clip> opponent_art_clips();
// The showroom's background at twice its size (part of menu_art_pictures).
art_picture showroom_art_picture();

// The main menu's hint line: its text and top row in the picture, and its
// colours (the letters with a one-pixel shadow on the band behind them).
constexpr const char* MENU_HINT_TEXT = "choose with the arrows or the mouse";
constexpr int MENU_HINT_Y = 36;
struct menu_hint_look {
    uint8_t text, shadow, band;
};
menu_hint_look menu_hint_colours();

// Panels of our pictures that hold texts the game draws: the title's panel
// behind the five notice lines (from (8, 132), 8 rows apart, up to 31
// characters in "fontn") and the opponent menu's description panel (lines
// from (12, 33)), each with its bevel.
struct picture_panel {
    int x, y, w, h, bevel;
};
constexpr picture_panel TITLE_NOTICE_PANEL = {3, 127, 166, 49, 1};
constexpr picture_panel OPPONENT_DESCRIPTION_PANEL = {6, 28, 226, 142, 2};

// Cars that get dashboard banks.
const std::vector<std::string>& dashboard_car_ids();

// The dashboard geometry that the cars' "simd" records must carry: the
// instrument dials (centre in the instrument window, needle length, first and
// last angle in degrees clockwise from straight up) with their needle
// positions and colours, or the places of the three digits of a digital
// speedometer, the gear knob's place in the gearbox window by gear (0 =
// neutral), and the steering marker by |steering| / 8 (screen coordinates).
struct dashboard_dial {
    int centre_x, centre_y;
    int needle;
    int first_degrees, last_degrees;
};
struct dashboard_geometry {
    dashboard_dial speedometer;
    dashboard_dial rev_counter;
    // Needle positions: speed / 640 and rpm / 128, the last one at the last angle.
    int speedometer_positions;
    int rev_counter_positions;
    uint8_t speedometer_colour;
    uint8_t rev_counter_colour;
    // Three digits in place of the speedometer dial; their top-left corners
    // (hundreds, tens, units) in the instrument window.
    bool digital_speedometer;
    std::array<std::array<int, 2>, 3> digits;
    std::array<std::array<int, 2>, 7> knob;
    std::vector<std::array<int, 2>> marker;
};
// The layout of a car's dashboard (its id in any case).
dashboard_geometry dashboard_layout(const std::string& car_id);
// The end point of each needle position of a dial.
std::vector<std::array<int, 2>> dashboard_needle_ends(const dashboard_dial& d, int positions);

// The icon and mask names of element code 0..185 in sdtedit ("snam" and
// "mnam" of tedit.res): "i" and "m" with the code in three digits, or the
// blank icon "iblk" / "mblk" for a code without a piece.
std::string editor_icon_name(const piece_set& set, int code);
std::string editor_mask_name(const piece_set& set, int code);
// The terrain icons by terrain code 0..18.
extern const std::array<const char*, 19> editor_terrain_icons;
