// Seams of start-up, the race and the menus whose owners are not written yet:
// two hot-key routines, ghost racing, the high-resolution presets and the
// menus' high-resolution backgrounds, the screens reached from the main loop
// and the options-menu routines the race keys and the replay viewer call. Each does what the program needs until
// its owner arrives (mostly nothing) and is replaced by it.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"

struct car_state;

// Binds the start-up hot keys (Ctrl+G, J, K, Alt+M, Ctrl+P and "p", Ctrl+Q,
// S, X) to their routines. The graphics settings and the joystick
// calibration are not written yet and do nothing.
void startup_register_hot_keys();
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
// The high-resolution scene is not drawn yet, so the mode is only kept here:
// keenscan_enabled, which the classic picture (no depth sort of a tile's
// objects), the race's pacing (pictures between ticks) and the
// high-resolution picture (hires_set_enabled) follow, stays 0. The scene
// renderer's owner sets keenscan_enabled together with it.
uint8_t keenscan_mode_get();
void keenscan_mode_set(uint8_t on);
// The high-resolution mode with a preset of the "--zv:" option: the preset
// kept, the mode on (kept as above), the render scale asked for.
void startup_apply_ampliview_preset(uint16_t preset);

// The screens reached from the main loop that are not written yet. The title
// sequence shows the title picture until a key and returns it (Esc asks the
// exit question); the results screen goes back to the menu (2); the car,
// opponent, tracks and options menus return at once (options: no replay).
int16_t run_intro_looped();
int16_t end_hiscore();
void run_car_menu(char* car_id, uint8_t* colour, uint8_t* transmission, int16_t opponent);
void run_opponent_menu();
void run_tracks_menu(int16_t show_error);
int16_t run_option_menu();
// The menus' optional high-resolution background behind the 8-bit picture
// (a 2D shape, 320 wide) of menu index (0 main, 1 showroom, 2 opponent) in
// the target, and its release. No high-resolution pictures yet: nothing.
void menu_background_draw(const sprite* target, const uint8_t* picture, int16_t index);
void menu_background_unload();
// The adaptive detail controller of the high-resolution mode: its preset
// (0 automatic, 1..4 fixed). The stand-in only keeps the number.
void frame_adaptive_set_preset(uint16_t preset);
uint16_t frame_adaptive_get_preset();
// Options menu: the graphic levels menu (nothing yet).
void show_graphic_levels_menu();

void shell_pending_reset();
