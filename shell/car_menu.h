// SPDX-License-Identifier: GPL-2.0-or-later
// The car menu (the showroom): the list of cars from the data directory, the
// chosen car turning on its stand, its acceleration graph and description,
// and the buttons for the next or previous car, the transmission, the colour
// and done; for the player's car or, from the opponent menu, the opponent's.
#pragma once

#include <cstdint>

#include "runtime/fixed_math.h"
#include "runtime/rect.h"
#include "shell/menu_input.h"

constexpr int CAR_MENU_BUTTONS = 5;
constexpr int CAR_MENU_MAX_CARS = 120;
constexpr int16_t CAR_MENU_WAIT_Y = 90;        // where the waiting box shows from here on
constexpr int16_t CAR_MENU_IDLE_TICKS = 12000; // 120 s without input take "done"
constexpr uint16_t CAR_MENU_TURN_UNITS = 1024; // angle units of one turn
// The buttons, drawn one pixel inside their hot areas.
constexpr int16_t CAR_BUTTON_X = 230;
constexpr int16_t CAR_BUTTON_WIDTH = 86;
constexpr int16_t CAR_BUTTON_HEIGHT = 16;
// The acceleration graph: its steps, the plot's left edge, width and bottom
// row, the top speed (in whole units) of its scale, and the rows the curve
// stays below.
constexpr int CAR_GRAPH_STEPS = 800;
constexpr int16_t CAR_GRAPH_X = 28;
constexpr int16_t CAR_GRAPH_WIDTH = 38;
constexpr int16_t CAR_GRAPH_BOTTOM = 181;
constexpr int16_t CAR_GRAPH_HEIGHT = 64;
constexpr int16_t CAR_GRAPH_SPEED_SCALE = 150;
constexpr int16_t CAR_GRAPH_TOP = 116;
// The description's first line; the others follow one glyph height apart.
constexpr int16_t CAR_DESCRIPTION_X = 88;
constexpr int16_t CAR_DESCRIPTION_Y = 116;

enum car_menu_button : int16_t {
    CAR_BUTTON_DONE,
    CAR_BUTTON_NEXT,
    CAR_BUTTON_PREVIOUS,
    CAR_BUTTON_TRANSMISSION,
    CAR_BUTTON_COLOUR,
};

extern const menu_button_rect carmenu_buttons[CAR_MENU_BUTTONS];
extern const vector3 carmenu_carpos;
extern const rect carmenu_cliprect;
extern rect car_menu_redraw_cliprect;

// The car list: the ids of the data directory's car files, sorted by byte
// value, and the entry shown.
extern char carmenu_car_ids[CAR_MENU_MAX_CARS][4];
extern int16_t carmenu_car_count;
extern int16_t carmenu_current;
// The turntable's angle (1/1024 turn) and the shown car's ground height.
extern uint16_t carmenu_angle;
extern int16_t carmenu_ground_height;

// Runs until "done" is taken, then writes the chosen car's id to car_id;
// colour and transmission are changed in place while the menu runs. opponent:
// the opponent's number when its car is chosen, 0 for the player's car.
void run_car_menu(char* car_id, uint8_t* colour, uint8_t* transmission, int16_t opponent);

// Lists the working directory's car files into carmenu_car_ids (at most 120,
// sorted) and returns the entry equal to car_id, or 0 when none is. A file
// counts as a car only when its name is "car", four letters or digits and
// ".res", and when the car's files load and pass their checks.
// Mend: the DOS program took the four characters after "car" of every
// "car*.res" ("carx.res" gave the id "x.re"), and a car whose files could not
// be loaded was asked for again for ever; such names and cars are left out.
int16_t car_menu_build_list(const char* car_id);
// 1 when the car's resource file ("simd", "gnam", "gsna") and its shape bank
// (the three cars and four pieces of debris) load and pass their checks.
int car_menu_car_loads(const char* car_id);

void car_menu_reset();
