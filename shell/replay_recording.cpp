// Recording a race (see the header).
#include "shell/replay_recording.h"

#include <cstring>

uint8_t frame_callback_active;
int8_t input_steering_value;
int8_t input_steering_history[STEERING_HISTORY];
uint8_t input_steering_history_valid[STEERING_HISTORY];

void set_frame_callback() {}
void remove_frame_callback() {}
void frame_callback() {}
void replay_update_input_tick(int16_t) {}
void replay_apply_analog_steering_history() {}

void replay_recording_reset()
{
    frame_callback_active = 0;
    input_steering_value = 0;
    std::memset(input_steering_history, 0, sizeof input_steering_history);
    std::memset(input_steering_history_valid, 0, sizeof input_steering_history_valid);
}
