// SPDX-License-Identifier: GPL-2.0-or-later
// The race loop's shared words (see the header).
#include "shell/race_state.h"

#include <cstring>

// These words start at zero. race_state_reset puts the same values back for each new run.
uint8_t replay_playback_speed;
uint8_t dashb_toggle;
uint8_t replaybar_toggle;
uint8_t replaybar_enabled;
// Program start values are those of race_state_reset.
rect rect_windshield = {0, 320, 0, 200};
int16_t viewport_bottom_cache = -1;
int16_t height_above_replaybar = 200;
int16_t dashbmp_y;
int16_t dashbmp_y_copy = 200;
// Set to 255 at start, which differs from the 0 that the other copies hold.
uint8_t game_replay_mode_copy = 255;
uint8_t dashb_toggle_copy;
uint8_t replaybar_toggle_copy;
uint8_t is_in_replay_copy;
uint8_t followOpponentFlag_copy;
uint8_t frame_buffer_index;
uint8_t dashboard_buffer_index;
// One flag per video page, each tracking whether the replay controls have been drawn on that page.
uint8_t replay_controls_drawn[VIDEO_PAGES];
uint8_t recording_limit_warning_requested;
uint16_t reserved_race_word;
uint8_t mouse_driving_enabled;
char track_directory[DIRECTORY_BYTES];
char replay_directory[DIRECTORY_BYTES];
char replay_filename_input[REPLAY_NAME_BYTES];

// Every word goes back to its program-start value, and the three directory and name buffers become
// empty strings.
void race_state_reset()
{
    replay_playback_speed = 0;
    dashb_toggle = 0;
    replaybar_toggle = 0;
    replaybar_enabled = 0;
    rect_windshield = {0, 320, 0, 200};
    viewport_bottom_cache = -1;
    height_above_replaybar = 200;
    dashbmp_y = 0;
    dashbmp_y_copy = 200;
    game_replay_mode_copy = 255;
    dashb_toggle_copy = 0;
    replaybar_toggle_copy = 0;
    is_in_replay_copy = 0;
    followOpponentFlag_copy = 0;
    frame_buffer_index = 0;
    dashboard_buffer_index = 0;
    std::memset(replay_controls_drawn, 0, sizeof replay_controls_drawn);
    recording_limit_warning_requested = 0;
    reserved_race_word = 0;
    mouse_driving_enabled = 0;
    std::memset(track_directory, 0, sizeof track_directory);
    std::memset(replay_directory, 0, sizeof replay_directory);
    std::memset(replay_filename_input, 0, sizeof replay_filename_input);
}
