// Seams of start-up and the race set-up whose owners are not written yet: the
// hot-key routines and their dialogs, the
// dashboard pictures, the replay control bar, ghost racing and the
// high-resolution presets, and the options-menu routines the race keys and the
// replay viewer's menu call. Each does what the program needs until its owner
// arrives (mostly nothing) and is replaced by it.
#pragma once

#include <cstdint>

struct car_state;

// Binds the start-up hot keys (Ctrl+G, J, K, Alt+M, Ctrl+P and "p", Ctrl+Q,
// S, X) to their routines. The routines themselves (graphics settings,
// joystick calibration, keyboard driving, music, pause, exit question, sound
// effects) are not written yet and do nothing.
void startup_register_hot_keys();
// Ghost racing: whether a ghost races and its car id. None yet.
int ghost_is_active();
const char* ghost_car_id();
// The high-resolution mode with a preset of the "--zv:" option. Nothing yet
// beyond the extended scene flag start-up sets itself.
void startup_apply_ampliview_preset(uint16_t preset);

// Ghost racing: the ghost car's live state while one races (none yet); the end
// of a ghost race and the check of the loaded track for a ghost (nothing yet).
const car_state* ghost_car_state();
void ghost_end_race();
void ghost_check_track();
// The adaptive detail controller of the high-resolution mode: its preset
// (0 automatic, 1..4 fixed). The stand-in only keeps the number.
void frame_adaptive_set_preset(uint16_t preset);
uint16_t frame_adaptive_get_preset();
// Switches the high-resolution picture on or off (nothing yet).
void hires_set_enabled(int enabled);
// Options menu: mouse driving (always turns it on; the stand-in sets
// mouse_driving_enabled) and the graphic levels menu (nothing yet).
void select_mouse_driving();
void show_graphic_levels_menu();

void shell_pending_reset();
