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

extern uint8_t frame_callback_active;
extern int8_t input_steering_value;
extern int8_t input_steering_history[STEERING_HISTORY];
extern uint8_t input_steering_history_valid[STEERING_HISTORY];

void set_frame_callback();
void remove_frame_callback();
void frame_callback();
void replay_update_input_tick(int16_t empty);
void replay_apply_analog_steering_history();

void replay_recording_reset();
