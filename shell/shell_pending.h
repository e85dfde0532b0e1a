// Seams of start-up, the race and the menus whose owners are not written yet:
// ghost racing, the high-resolution presets and the menus' high-resolution
// backgrounds, and the screens reached from the main loop. Each does what the
// program needs until its owner arrives (mostly nothing) and is replaced by it.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"

struct car_state;

// Ghost racing: whether a ghost races and its car id. None yet.
int ghost_is_active();
const char* ghost_car_id();
struct ghost_camera_record;
// The race's ghost: prepared before a new race (0 ready, which it always is
// without ghost racing), moved with the race clock, sampled between ticks,
// released after the race. Nothing yet.
int16_t ghost_prepare_race();
void ghost_update(uint16_t tick, uint16_t ticks_per_second);
void ghost_sample_render_pose(uint16_t tick, uint16_t ticks_per_second, uint32_t fraction, car_state* car,
                              ghost_camera_record* camera);
void ghost_end_race();
// The ghost car's live state while one races (none yet), and the check of a
// loaded track for a ghost (nothing yet).
const car_state* ghost_car_state();
void ghost_check_track();
// Forgets a chosen ghost and removes its temporary file. Nothing yet.
void ghost_clear();
// The high-resolution mode as "--zv:", F12 and Shift+F12 leave it (1 on).
// There is no high-resolution renderer yet, so the mode is only kept here:
// keenscan_enabled, which the classic picture (no depth sort of a tile's
// objects) and the race's pacing (pictures between ticks) follow, stays 0.
// The renderer's owner sets keenscan_enabled together with it.
uint8_t keenscan_mode_get();
void keenscan_mode_set(uint8_t on);
// The high-resolution mode with a preset of the "--zv:" option: the preset
// set in the adaptive detail controller, the mode on (kept as above), the
// render scale of the preset asked for.
void startup_apply_ampliview_preset(uint16_t preset);

// The screens reached from the main loop that are not written yet: the car,
// opponent and tracks menus return at once.
void run_car_menu(char* car_id, uint8_t* colour, uint8_t* transmission, int16_t opponent);
void run_opponent_menu();
void run_tracks_menu(int16_t show_error);
// The menus' optional high-resolution background behind the 8-bit picture
// (a 2D shape, 320 wide) of menu index (0 main, 1 showroom, 2 opponent) in
// the target, and its release. No high-resolution pictures yet: nothing.
void menu_background_draw(const sprite* target, const uint8_t* picture, int16_t index);
void menu_background_unload();
// Switches the high-resolution picture on or off (nothing yet).
void hires_set_enabled(int enabled);
// The opponent's clip of the results screen in the high-resolution mode (the
// menu art fills these): prepared for opponent 1..6 winning or losing, drawn
// scaled into a rectangle (1 when a picture was drawn), released. No clips
// yet: nothing is prepared and nothing drawn.
void opponent_animation_load(uint8_t opponent, int win);
int opponent_animation_draw(const sprite* target, int16_t x, int16_t y, int16_t width, int16_t height);
void opponent_animation_unload();

void shell_pending_reset();
