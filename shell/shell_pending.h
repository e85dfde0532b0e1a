// Seams of start-up and the race set-up whose owners are not written yet: the
// hot-key routines and their dialogs, the
// dashboard pictures, the replay control bar, ghost racing and the
// high-resolution presets. Each does what the program needs until its owner
// arrives (mostly nothing) and is replaced by it.
#pragma once

#include <cstdint>

// Binds the start-up hot keys (Ctrl+G, J, K, Alt+M, Ctrl+P and "p", Ctrl+Q,
// S, X) to their routines. The routines themselves (graphics settings,
// joystick calibration, keyboard driving, music, pause, exit question, sound
// effects) are not written yet and do nothing.
void startup_register_hot_keys();
// The dashboard pictures: 0 load, 3 free (1 background, 2 instruments).
// Nothing yet.
void setup_car_shapes(int16_t mode);
// The replay control bar: (0, 0, 0) locates its shapes. Nothing yet.
void loop_game(int16_t mode, uint16_t from, uint16_t to);
// Ghost racing: whether a ghost races and its car id. None yet.
int ghost_is_active();
const char* ghost_car_id();
// The high-resolution mode with a preset of the "--zv:" option. Nothing yet
// beyond the extended scene flag start-up sets itself.
void startup_apply_ampliview_preset(uint16_t preset);
