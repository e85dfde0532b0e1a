// Seams of start-up, the race set-up and the menus whose owners are not
// written yet: the hot-key routines and their dialogs, the dashboard pictures,
// the replay control bar, ghost racing, the high-resolution presets and the
// menus' high-resolution backgrounds. Each does what the program needs until
// its owner arrives (mostly nothing) and is replaced by it.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"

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
// The menus' optional high-resolution background behind the 8-bit picture
// (a 2D shape, 320 wide) of menu index (0 main, 1 showroom, 2 opponent) in
// the target, and its release. No high-resolution pictures yet: nothing.
void menu_background_draw(const sprite* target, const uint8_t* picture, int16_t index);
void menu_background_unload();
