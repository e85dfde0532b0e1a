// SPDX-License-Identifier: GPL-2.0-or-later
// The race screen's keys and the camera choice with the custom camera presets
// (see the header).
#include "shell/ingame_keys.h"

#include "hires/hires_install.h"
#include "platform/ampliview_presets.h"
#include "platform/input.h"
#include "platform/platform_hooks.h"
#include "render/frame_adaptive.h"
#include "render/frame_present.h"
#include "render/race_overlays.h"
#include "shell/ghost.h"
#include "shell/menu_input.h"
#include "shell/race_state.h"
#include "shell/hot_key_dialogs.h"
#include "shell/startup.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"

custom_camera_setting custom_camera_original;
uint8_t custom_camera_original_dashboard;
uint8_t custom_camera_preset;
// Entry 0 only pads the table so a preset number indexes it directly: preset 1 gives 150, preset 2
// gives 210, preset 3 gives 300.
const int16_t custom_camera_preset_distances[CAMERA_PRESETS + 1] = {210, 150, 210, 300};

namespace {

// The C key cycles through camera modes 0..3 with a modulo, so mode 3 wraps to (3 + 1) % 4 = 0.
constexpr uint8_t CAMERA_MODES = 4;

// Any nonzero flag becomes 0 and zero becomes 1, so a flag holding 2 still toggles off.
uint8_t flipped(uint8_t flag) { return flag == 0 ? 1 : 0; }

// Puts back what camera_f3 saved and clears the preset, so the next preset cycle saves the camera
// anew.
void restore_preset_camera()
{
    custom_camera = custom_camera_original;
    dashb_toggle = custom_camera_original_dashboard;
    custom_camera_preset = 0;
}

// F3: the custom camera, then its presets 1..3 and back to the camera as it was.
void camera_f3()
{
    // From another mode the first F3 only switches to the custom camera; the presets start with
    // the second press.
    if (cameramode != CAMERA_CUSTOM) {
        camera_select_mode(CAMERA_CUSTOM);
        return;
    }
    // The press after preset 3 returns to the saved camera instead of stepping past the distance
    // table.
    if (custom_camera_preset == CAMERA_PRESETS) {
        restore_preset_camera();
        return;
    }
    // The camera is saved only on entering preset 1, so presets 2 and 3 never overwrite the saved
    // camera with preset values.
    if (custom_camera_preset == 0) {
        custom_camera_original = custom_camera;
        custom_camera_original_dashboard = dashb_toggle;
    }
    // For example, preset 0 becomes 1, giving elevation 48, heading 512, distance 150 and the
    // dashboard off.
    ++custom_camera_preset;
    custom_camera.elevation = CAMERA_PRESET_ELEVATION;
    custom_camera.heading_offset = CAMERA_PRESET_HEADING;
    custom_camera.distance = custom_camera_preset_distances[custom_camera_preset];
    dashb_toggle = 0;
}

// One forced redraw for each video page.
void full_redraw() { full_redraw_frames_remaining = static_cast<uint8_t>(video_page_count); }

void keenscan_set_render_scale()
{
    // Nothing to scale while the mode is off.
    if (keenscan_enabled == 0) return;
    platform_hooks.hires_set_render_scale(ampliview_preset_render_scale(frame_adaptive.preset));
}

// The status line with the preset's name (or "Off"), and a full redraw.
void keenscan_show()
{
    const uint16_t preset = frame_adaptive.preset;
    // A preset number beyond the table shows an empty name.
    frame_keenscan_show_status(keenscan_enabled == 0         ? "Off"
                               : preset < AMPLIVIEW_PRESETS ? ampliview_presets[preset].name
                                                            : "");
    full_redraw();
}

void keenscan_switched()
{
    frame_render_timing_reset();
    hires_set_enabled(keenscan_enabled);
}

// F12: the mode on or off, with the automatic preset.
void keenscan_toggle()
{
    // Switching on and switching off both go back to the automatic preset.
    keenscan_enabled = flipped(keenscan_enabled);
    frame_adaptive_set_preset(&frame_adaptive, AMPLIVIEW_PRESET_AUTO);
    keenscan_switched();
    keenscan_set_render_scale();
    frame_keenscan_reset();
    keenscan_show();
}

// Shift+F12: the next fixed preset (1 -> 2 -> 3 -> 4 -> 1), or preset 1 with
// the mode switched on.
void keenscan_next_preset()
{
    if (keenscan_enabled != 0) {
        const uint16_t preset = frame_adaptive.preset;
        // Any preset at or above AMPLIVIEW_PRESET_LOW wraps to AMPLIVIEW_PRESET_FULL; any lower
        // preset steps up by one.
        frame_adaptive_set_preset(&frame_adaptive, preset >= AMPLIVIEW_PRESET_LOW ? AMPLIVIEW_PRESET_FULL
                                                                                 : static_cast<uint16_t>(preset + 1));
    } else {
        // Unlike F12, switching on here starts at the full preset, not the automatic one.
        frame_adaptive_set_preset(&frame_adaptive, AMPLIVIEW_PRESET_FULL);
        keenscan_enabled = 1;
        keenscan_switched();
        frame_keenscan_reset();
    }
    keenscan_set_render_scale();
    keenscan_show();
}

// Runs for a key none of the shortcuts takes during replay mode 1; the game state restarts at the
// configured frame rate.
void skip_start_sequence()
{
    game_replay_mode = 0;
    race_start_sequence_state = 0;
    init_game_state_with_frame_rate_byte(static_cast<uint8_t>(configured_frame_rate));
}

} // namespace

void camera_select_mode(uint8_t mode)
{
    // The saved camera comes back only on a real change of mode, so selecting the custom camera
    // while in it keeps the preset.
    if (mode != cameramode && custom_camera_preset != 0) restore_preset_camera();
    cameramode = mode;
}

int16_t handle_ingame_kb_shortcuts(uint16_t key)
{
    switch (key) {
    case 'C':
    case 'c':
        // In replay mode 1 the key is still reported as handled but the camera stays.
        if (game_replay_mode != 1) camera_select_mode(static_cast<uint8_t>((cameramode + 1) % CAMERA_MODES));
        return 1;
    case KEY_F1:
        camera_select_mode(CAMERA_IN_CAR);
        return 1;
    case KEY_F2:
        camera_select_mode(CAMERA_CHASE);
        return 1;
    case KEY_F3:
        camera_f3();
        return 1;
    case KEY_F4:
        camera_select_mode(CAMERA_TRACKSIDE);
        return 1;
    case 'D':
    case 'd':
        dashb_toggle = flipped(dashb_toggle);
        return 1;
    case 'R':
    case 'r':
        replaybar_toggle = flipped(replaybar_toggle);
        return 1;
    case 'H':
    case 'h':
        // H is taken with no effect, so it never reaches the start-sequence skip below.
        return 1;
    case 'M':
    case 'm':
        select_mouse_driving();
        mouse_minmax_position(1);
        return 1;
    case 't':
        // Following turns on only when an opponent or a ghost car exists; when it is already on,
        // it can always be turned off.
        if (followOpponentFlag != 0 || gameconfig.opponent_number != 0 || ghost_car_state() != nullptr)
            followOpponentFlag = flipped(followOpponentFlag);
        return 1;
    case KEY_ESC:
        // Held on, its auto-repeats would open the race menu in the replay view.
        kb_consume_last_key();
        // The abort is recorded as a crash only in a live race, not while a replay plays.
        if (game_replay_mode == 0) update_crash_state(CRASH_TYPE_ABORT, 0);
        race_exit_request = 1;
        return 1;
    case KEY_F11:
        fps_display_enabled = flipped(fps_display_enabled);
        frame_fps_reset();
        full_redraw();
        return 1;
    case KEY_F12:
        keenscan_toggle();
        return 1;
    case KEY_SHIFT_F12:
        keenscan_next_preset();
        return 1;
    default:
        break;
    }
    // Only lowercase t is a shortcut, so T falls through to here like any other unlisted key.
    if (game_replay_mode == 1) {
        skip_start_sequence();
        return 1;
    }
    return 0;
}

void ingame_keys_reset()
{
    // Clears the saved camera and leaves no preset in force.
    custom_camera_original = {0, 0, 0};
    custom_camera_original_dashboard = 0;
    custom_camera_preset = 0;
}
