// SPDX-License-Identifier: GPL-2.0-or-later
// The words the race loop shares with the dashboard, the replay control bar,
// the recording and the menus: playback and layout state, the screen's view
// rectangle, the per-page drawing flags, and the directories the menus and
// the pause menu read and write replays and tracks in.
#pragma once

#include <cstdint>

#include "runtime/rect.h"

constexpr int VIDEO_PAGES = 2;
constexpr int DIRECTORY_BYTES = 81;
constexpr int REPLAY_NAME_BYTES = 9;

// Playback speed of the replay view: 0 normal, 2 half, 3 double.
extern uint8_t replay_playback_speed;
// User toggles: show the dashboard, show the control bar in the replay view.
extern uint8_t dashb_toggle;
extern uint8_t replaybar_toggle;
// The layout in force: the control bar is shown.
extern uint8_t replaybar_enabled;
// The 3D view's rectangle (left 0, right 320, top the roof, bottom the view bottom).
extern rect rect_windshield;
extern int16_t viewport_bottom_cache;
// Bottom of the dashboard area: 200, or 151 with the control bar.
extern int16_t height_above_replaybar;
// Top row of the dashboard picture, and the in-use bottom of the 3D view.
extern int16_t dashbmp_y;
extern int16_t dashbmp_y_copy;
// The values the current layout was computed from (255 forces a new layout).
extern uint8_t game_replay_mode_copy;
extern uint8_t dashb_toggle_copy;
extern uint8_t replaybar_toggle_copy;
extern uint8_t is_in_replay_copy;
extern uint8_t followOpponentFlag_copy;
// The page being drawn when the video flips pages (always 0 here).
extern uint8_t frame_buffer_index;
extern uint8_t dashboard_buffer_index;
// The control bar is on that page.
extern uint8_t replay_controls_drawn[VIDEO_PAGES];
// The recording-limit question is pending.
extern uint8_t recording_limit_warning_requested;
// Cleared at the start of a new race; nothing else uses it.
extern uint16_t reserved_race_word;
// Mouse driving is on (the options menu and the "M" key turn it on).
extern uint8_t mouse_driving_enabled;
// Where tracks and replays are read and written ("" = the working directory).
extern char track_directory[DIRECTORY_BYTES];
extern char replay_directory[DIRECTORY_BYTES];
// The name typed or chosen in the replay file dialogs.
extern char replay_filename_input[REPLAY_NAME_BYTES];

void race_state_reset();
