// SPDX-License-Identifier: GPL-2.0-or-later
// Recording a race into its replay: the 100 Hz frame callback that samples
// the controls into one input byte per simulation tick, keeps the recording
// inside its 12000-tick window, ends a race at 1500 seconds, releases
// recorded ticks in the replay view at normal, half or double speed, turns
// analog steering into digital bits, and hands the engine sounds one car
// state per tick.
#pragma once

#include <cstdint>

constexpr uint16_t REPLAY_WINDOW_TICKS = 12000;
constexpr uint16_t RACE_LIMIT_SECONDS = 1500;
constexpr int STEERING_HISTORY = 64;
constexpr int JOYSTICK_STEERING_ENTRIES = 34; // scaled joystick magnitudes 0..33

extern uint8_t frame_callback_active;
extern int8_t input_steering_value;
extern int8_t input_steering_history[STEERING_HISTORY];
extern uint8_t input_steering_history_valid[STEERING_HISTORY];
extern const uint8_t joystick_steering_table[JOYSTICK_STEERING_ENTRIES];

// Registers frame_callback on the timer (fatal when no slot is free).
void set_frame_callback();
// Waits 10 timer ticks, then unregisters frame_callback.
void remove_frame_callback();
// The timer callback: engine-sound feed, then recording or releasing ticks.
void frame_callback();
// Records (or, in the replay view, releases) one tick; empty nonzero records
// an empty input byte without sampling the controls.
void replay_update_input_tick(int16_t empty);
// Adds the digital steering bits for the analog value sampled for the tick
// the simulation runs next.
void replay_apply_analog_steering_history();

// Analog steering values (negative = left): from the mouse's x position, and
// from the scaled joystick x axis through joystick_steering_table.
int8_t replay_mouse_steering(int16_t x);
int8_t replay_joystick_steering(int16_t v);

void replay_recording_reset();
