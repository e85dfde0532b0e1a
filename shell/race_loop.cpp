// SPDX-License-Identifier: GPL-2.0-or-later
// The race loop (see the header).
#include "shell/race_loop.h"

#include <cstring>

#include "audio/car_state_feed.h"
#include "audio/engine_sounds.h"
#include "audio/sound_driver.h"
#include "platform/ampliview_presets.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "platform/platform_hooks.h"
#include "platform/timer_interrupt.h"
#include "platform/video.h"
#include "render/bitmap_font.h"
#include "render/drawing_target.h"
#include "render/frame_adaptive.h"
#include "render/frame_camera.h"
#include "render/race_frame.h"
#include "render/frame_interpolate.h"
#include "render/frame_present.h"
#include "render/mouse_cursor.h"
#include "render/projection.h"
#include "render/line_draw.h"
#include "render/race_assets.h"
#include "render/race_frame_draw.h"
#include "render/race_overlays.h"
#include "render/raster_2d.h"
#include "render/raster_effects.h"
#include "render/text_format.h"
#include "render/window_pool.h"
#include "runtime/fixed_math.h"
#include "runtime/game_timing.h"
#include "runtime/legacy_int.h"
#include "runtime/random.h"
#include "shell/dashboard.h"
#include "shell/dialog.h"
#include "shell/ghost.h"
#include "shell/hot_key_dialogs.h"
#include "shell/ingame_keys.h"
#include "shell/menu_input.h"
#include "shell/race_resources.h"
#include "shell/race_state.h"
#include "shell/replay_recording.h"
#include "shell/replay_viewer.h"
#include "shell/startup.h"
#include "simulation/crash_state.h"
#include "simulation/game_step.h"
#include "simulation/player_tick.h"
#include "simulation/replay_file.h"
#include "simulation/track_setup.h"
#include "simulation/track_tables.h"

// Shared by the loop passes and by race_draw_visual: the state copies of the last two ticks, the
// picture clock and the watched view words. run_game and race_loop_reset zero it.
race_presentation_state race_presentation;

namespace {

constexpr int64_t NS_PER_SECOND = PRESENTATION_NS_PER_SECOND;
constexpr uint64_t PICTURES_PER_SECOND = PRESENTATION_PICTURES_PER_SECOND;
constexpr int16_t START_SEQUENCE_BACK = -240;
constexpr int32_t START_SEQUENCE_RISE = 1408;

// State kept from one pass to the next within a race. last_tick_drawn -1 means no tick has been
// drawn yet. The cached layout values start at -1 so that the first update_layout always sets the
// projection. The rewind fields are used only while rewinding is set.
struct loop_locals {
    int16_t last_tick_drawn;
    uint8_t rewinding;
    uint16_t rewind_start;
    uint32_t rewind_time;
    uint32_t rewind_distance;
    int16_t cached_roof;
    int16_t cached_above_bar;
    uint8_t keenscan_previous;
    int render_scale;
};
// These are the same values that run_game and race_loop_reset put into the fields.
constexpr loop_locals locals_at_start()
{
    loop_locals l{};
    l.last_tick_drawn = -1;
    l.cached_roof = -1;
    l.cached_above_bar = -1;
    l.render_scale = 4;
    return l;
}
loop_locals locals = locals_at_start();

// Nanoseconds per simulation tick. For example, 20 ticks a second give 50,000,000 ns. A rate of 0
// falls back to that 50 ms value so there is no division by zero.
uint64_t tick_duration_ns()
{
    return framespersec == 0 ? 50000000u : static_cast<uint64_t>(NS_PER_SECOND) / framespersec;
}

// In this view one_pass and race_draw_visual draw at every pass without waiting for the picture
// clock, and idle_check draws nothing.
bool paused_replay_view() { return game_replay_mode == 2 && is_in_replay != 0; }

bool end_countdown_done() { return state.end_countdown >= state.end_countdown_target; }

bool presentation_due(int64_t now) { return presentation_clock_due(&race_presentation.clock, now); }

void presentation_advance(int64_t now) { presentation_clock_advance(&race_presentation.clock, now); }

// With page flipping, drawing goes to the back buffer and the dashboard follows the buffer index
// of the picture.
void select_race_target()
{
    if (video_uses_page_flipping != 0) {
        sprite_select_mcga_backbuffer();
        dashboard_buffer_index = frame_buffer_index;
    } else {
        sprite_select_render_window();
    }
}

// The race time handed to the ghost. It stays at 0 during the start sequence (mode 1), where the
// race clock has not begun.
uint16_t race_clock_tick() { return game_replay_mode == 1 ? 0 : static_cast<uint16_t>(elapsed_time1 + state.frame); }

// one_pass compares these values with the copy in race_presentation at each pass. Any difference
// restarts the presentation, so a change of camera, mode, speed or rate never interpolates across
// the change.
void watched_words(int16_t* w)
{
    w[0] = keenscan_enabled;
    w[1] = cameramode;
    w[2] = followOpponentFlag;
    w[3] = game_replay_mode;
    w[4] = is_in_replay;
    w[5] = replay_playback_speed;
    w[6] = static_cast<int16_t>(framespersec);
    w[7] = locals.rewinding;
    w[8] = static_cast<int16_t>(elapsed_time1);
    w[9] = custom_camera.distance;
    w[10] = custom_camera.elevation;
    w[11] = custom_camera.heading_offset;
    w[12] = camera_track_height_offset;
}

// Interpolation stays off until interpolation_bookkeeping sees the next tick. The clock restarts
// with count 0, so a picture is due at once.
void presentation_restart(int64_t now)
{
    race_presentation.current_tick = state.frame;
    race_presentation.interpolation_enabled = 0;
    race_presentation.current = state;
    race_presentation.current_copy_time = now;
    race_presentation.next_tick_deadline = 0;
    race_presentation.ghost_valid = 0;
    race_presentation.picture_drawn = 0;
    presentation_clock_restart(&race_presentation.clock, now);
}

// Step 5 of a pass: in the high-resolution mode, a picture at 60 Hz while the
// simulation waits for its next tick.
void idle_check()
{
    // A rewind draws its own pictures in one_pass, and the low-resolution mode has no picture
    // clock.
    if (locals.rewinding != 0) return;
    if (keenscan_enabled == 0) return;
    const uint16_t last_drawn = static_cast<uint16_t>(locals.last_tick_drawn);
    // Draws only while the simulation waits with its current tick already drawn, and not in the
    // start sequence's waiting state, on an exit request or in a paused replay view.
    if (state.frame != last_drawn || race_presentation.picture_drawn == 0 || last_drawn != elapsed_time2 ||
        state.race_mode == 0 || race_exit_request != 0 || paused_replay_view())
        return;
    const int64_t now = presentation_clock_now();
    if (presentation_due(now)) {
        presentation_advance(now);
        race_draw_visual();
    }
}

// A 1 ms sleep and an event pump, with a chance to draw an in-between picture while waiting.
void wait_a_moment()
{
    sdl3_platform_delay(1);
    sdl3_platform_pump();
    idle_check();
}

// The view ends at the top of the dashboard. In the high-resolution mode it ends at `height`
// instead when that is higher up; for example, with the replay bar, height 151 cuts the view at
// row 151.
void view_layout(int16_t height, int16_t* roof, int16_t* view_bottom)
{
    dashboard_visible = 1;
    height_above_replaybar = height;
    *roof = roofbmpheight;
    *view_bottom = dashbmp_y;
    if (keenscan_enabled != 0 && height < dashbmp_y) *view_bottom = height;
}

void update_layout()
{
    // Nothing changes unless a watched toggle has changed since the last call. run_game sets
    // game_replay_mode_copy to 255 so that the first call always lays out.
    if (game_replay_mode_copy == static_cast<uint8_t>(game_replay_mode) && dashb_toggle_copy == dashb_toggle &&
        replaybar_toggle_copy == replaybar_toggle && is_in_replay_copy == static_cast<uint8_t>(is_in_replay) &&
        followOpponentFlag_copy == followOpponentFlag && keenscan_enabled == locals.keenscan_previous)
        return;
    game_replay_mode_copy = static_cast<uint8_t>(game_replay_mode);
    dashb_toggle_copy = dashb_toggle;
    replaybar_toggle_copy = replaybar_toggle;
    is_in_replay_copy = static_cast<uint8_t>(is_in_replay);
    followOpponentFlag_copy = followOpponentFlag;
    dashboard_visible = 0;
    roofbmpheight_copy = 0;
    int16_t roof = 0;
    int16_t view_bottom = 200;
    const bool with_dashboard = dashb_toggle != 0 && followOpponentFlag == 0;
    // In attract mode there is no bar and no dashboard, and the view keeps rows 0 to 200.
    if (idle_expired != 0) {
        replaybar_enabled = 0;
    } else if (game_replay_mode == 2 && locals.rewinding == 0 && (replaybar_toggle != 0 || is_in_replay != 0)) {
        replaybar_enabled = 1;
        if (with_dashboard) view_layout(151, &roof, &view_bottom);
        else view_bottom = 151;
    } else {
        replaybar_enabled = 0;
        if (with_dashboard) view_layout(200, &roof, &view_bottom);
    }
    roofbmpheight_copy = roof;
    dashbmp_y_copy = view_bottom;
    // The projection is rebuilt only when the roof, the view bottom or the bar height changes. A
    // full redraw is then requested for every video page, since each page holds the old layout.
    if (roof != locals.cached_roof || view_bottom != viewport_bottom_cache ||
        height_above_replaybar != locals.cached_above_bar) {
        full_redraw_frames_remaining = static_cast<uint8_t>(video_page_count);
        // The second argument is a sixth of the view height; for example, a bottom of 151 gives
        // 25.
        set_projection(35, legacy_s16_div_or_zero(view_bottom, 6), 320, view_bottom);
        rect_windshield.top = roof;
        rect_windshield.bottom = view_bottom;
        locals.cached_roof = roof;
        viewport_bottom_cache = view_bottom;
        locals.cached_above_bar = height_above_replaybar;
    }
}

void interpolation_bookkeeping(int64_t now)
{
    // Runs only once the simulation has moved past the tick held in current.
    if (state.frame == race_presentation.current_tick) return;
    const uint16_t d = static_cast<uint16_t>(state.frame - race_presentation.current_tick);
    // One tick is interpolated. Two ticks are interpolated only in the replay view at speed 3. Any
    // other jump, such as 3 ticks, is shown without interpolation.
    if (d == 1) {
        race_presentation.span = 1;
        race_presentation.interpolation_enabled = 1;
    } else if (d == 2 && game_replay_mode == 2 && replay_playback_speed == 3) {
        race_presentation.span = 2;
        race_presentation.interpolation_enabled = 1;
    } else {
        race_presentation.span = 1;
        race_presentation.interpolation_enabled = 0;
    }
    race_presentation.current_tick = state.frame;
    // previous takes the old current and current takes the new state. The clock restarts at the
    // copy time, so race_interpolation_fraction measures from this moment.
    race_presentation.previous = race_presentation.current;
    race_presentation.current = state;
    race_presentation.current_copy_time = now;
    presentation_clock_restart(&race_presentation.clock, now);
}

// Input status is saved and audio suspended for the whole question, and both are restored
// afterwards.
void recording_limit_question()
{
    input_push_status();
    audio_suspend();
    char text[DIALOG_RACE_TEXT_CHARS];
    const int16_t r = show_dialog(DIALOG_MENU, 1, dialog_race_text("rbf", text, sizeof text), DIALOG_CENTRED,
                                  DIALOG_CENTRED, dialog_border_color, nullptr, 0, 1);
    audio_resume();
    dos_timer_set_callbacks_suspended(0);
    input_pop_status();
    // Any answer other than cancel (-1) and entry 0 ends the race as an abort.
    if (r != -1 && r != 0) {
        update_crash_state(CRASH_TYPE_ABORT, 0);
        race_exit_request = 1;
    }
    recording_limit_warning_requested = 0;
    frame_fps_reset();
}

void start_rewind()
{
    // The switch to replay mode at the current tick is done with interrupts disabled so the fields
    // change together.
    dos_interrupts_disable();
    locals.rewind_start = state.frame;
    game_replay_mode = 2;
    elapsed_time2 = state.frame;
    is_in_replay = 1;
    race_exit_request = 0;
    dos_interrupts_enable();
    replay_playback_speed = 0;
    audio_carstate();
    // This delta is discarded so that the first rewind_pass measures time from the start of the
    // rewind.
    timer_get_delta_alt();
    locals.rewind_time = 0;
    locals.rewind_distance = 0;
    locals.rewinding = 1;
}

void end_rewind()
{
    dos_interrupts_disable();
    const uint16_t t = state.frame;
    // If the rewind went back before the length at which the recording warning was raised, and
    // elapsed_time1 is 0, the warning is withdrawn.
    if (recording_limit_warning_requested != 0 && elapsed_time1 == 0 && t < gameconfig.replay_length) {
        recording_limit_warning_requested = 0;
        replay_overflow_acknowledged_word &= 0xFF00;
    }
    // The recording is cut at the tick reached, and driving resumes from there.
    gameconfig.replay_length = t;
    elapsed_time2 = t;
    replay_recording_flags = 3;
    replay_playback_speed = 0;
    frame_callback_countdown = static_cast<int16_t>(timer_ticks_per_frame);
    // If the race had already ended and its end countdown has run out, the exit request is set
    // again.
    race_exit_request = state.end_reason != 0 && end_countdown_done() ? 1 : 0;
    game_replay_mode = 0;
    is_in_replay = 0;
    dos_interrupts_enable();
    kbormouse = 0;
    audio_carstate();
    // -1 makes the next pass draw the tick driving resumes on.
    locals.last_tick_drawn = -1;
    locals.rewinding = 0;
}

// race_rewind_step gives the target tick for the time since the last pass. restore_gamestate goes
// to a saved state, and the loop steps the simulation from where that leaves it up to the target.
void rewind_pass()
{
    const uint32_t t = timer_get_delta_alt();
    const uint16_t target = race_rewind_step(locals.rewind_start, t, &locals.rewind_time, &locals.rewind_distance);
    if (state.frame == target) return;
    frame_keenscan_reset();
    restore_gamestate(target);
    elapsed_time2 = target;
    while (state.frame != target) update_gamestate();
}

// The opponent finishes its race while the dialog shows the race time.
void opponent_finish_run()
{
    // The field is drawn at row 80, and the race time is drawn on that row.
    int16_t field[2] = {0, 80};
    char dialog[DIALOG_RACE_TEXT_CHARS];
    show_dialog(DIALOG_FIELDS, 0, dialog_race_text("cop", dialog, sizeof dialog), DIALOG_CENTRED, 80,
                performGraphColor, field, 2, 0);
    replay_overflow_acknowledged_word = static_cast<uint16_t>((replay_overflow_acknowledged_word & 0xFF00) | 1);
    // The race time limit in ticks: framespersec multiplied by RACE_LIMIT_SECONDS.
    const uint32_t limit = static_cast<uint32_t>(framespersec) * RACE_LIMIT_SECONDS;
    uint16_t since_time_drawn = 0;
    bool first = true;
    for (;;) {
        replay_update_input_tick(1);
        update_gamestate();
        // The time is redrawn on the first tick and then once every framespersec ticks, which is
        // once per race second.
        if (first || ++since_time_drawn == framespersec) {
            first = false;
            since_time_drawn = 0;
            char text[16];
            format_frame_as_string(text, sizeof text, static_cast<uint16_t>(elapsed_time1 + state.frame), 1);
            mouse_draw_opaque_check();
            font_draw_text_opaque(text, font_centered_text_x(text), field[1]);
            mouse_draw_transparent_check();
        }
        // The run ends on Esc, when the opponent's crash state becomes non-zero, or when the race
        // time reaches the limit.
        if (input_do_checking(1) == KEY_ESC) break;
        if (state.opponent.crash_state != 0) break;
        // Mend: the DOS program stopped only when the race time equalled the
        // limit; at or beyond it stops here, so the run cannot go on past it.
        if (static_cast<uint32_t>(elapsed_time1 + state.frame) >= limit) break;
    }
}

void clean_up(bool left_driving)
{
    // With page flipping where a back buffer copy is needed, the whole 320×200 picture is copied
    // into the back buffer and presented.
    if (video_uses_page_flipping != 0 && video_backbuffer_copy_required() != 0) {
        mouse_draw_opaque_check();
        sprite_select_mcga_backbuffer();
        sprite_copy_rect_shifted(0, 0, 320, 200, 0);
        sprite_present_mcga_backbuffer();
        mouse_draw_transparent_check();
    }
    sprite_select_screen_compat();
    is_in_replay = 1;
    audio_carstate();
    audio_remove_driver_timer();
    // The opponent drives on only if one was chosen, is still running, and the player was driving
    // (not in the replay view) when the loop ended.
    if (gameconfig.opponent_number != 0 && state.opponent.crash_state == 0 && left_driving) opponent_finish_run();
    replay_overflow_acknowledged_word &= 0xFF00;
    mouse_minmax_position(0);
    remove_frame_callback();
    free_player_cars();
    // The render scale goes back to the one of the adaptive preset, undoing any change
    // race_draw_frame made.
    platform_hooks.hires_set_render_scale(ampliview_preset_render_scale(frame_adaptive.preset));
}

void final_steps()
{
    ghost_end_race();
    waitflag = 100;
    check_input();
    show_waiting();
}

// Mode 1 is the start sequence. The race state is built for the configured rate, and recording
// starts with flags 1.
void set_up_new_race()
{
    camera_select_mode(0);
    dashb_toggle = 0;
    replay_filename[0] = '\0';
    dashb_toggle = 1;
    show_penalty_counter = 0;
    init_game_state_with_frame_rate(configured_frame_rate);
    reserved_race_word = 0;
    replay_overflow_acknowledged_word &= 0xFF00;
    race_start_sequence_state = 1;
    mouse_minmax_position(mouse_driving_enabled);
    game_replay_mode = 1;
    // The car starts 240 world units back along the start direction and 22 up
    // (positions are in 1/64 unit) and rolls to the line.
    state.player.pos_x += static_cast<int32_t>(multiply_and_scale(sin_fast(static_cast<uint16_t>(track_angle)),
                                                                  START_SEQUENCE_BACK)) * 64;
    // 1408 is 22 units × 64.
    state.player.pos_y += START_SEQUENCE_RISE;
    state.player.pos_z += static_cast<int32_t>(multiply_and_scale(cos_fast(static_cast<uint16_t>(track_angle)),
                                                                  START_SEQUENCE_BACK)) * 64;
    replay_recording_flags = 1;
}

// Tick 0 is restored first, then the recording's end tick. The simulation is then stepped up to
// replay_length, so the view opens at the end of the recording.
void set_up_replay_view()
{
    camera_select_mode(0);
    dashb_toggle = 0;
    game_replay_mode = 2;
    start_flag_animation = 500;
    framespersec = gameconfig.frames_per_second;
    restore_gamestate(0);
    restore_gamestate(gameconfig.replay_length);
    while (state.frame != gameconfig.replay_length) {
        if (input_do_checking(1) == KEY_ESC) break;
        update_gamestate();
    }
    // Set even when Esc stopped the stepping early. state.frame then lags elapsed_time2, and
    // one_pass steps the missing ticks one per pass.
    elapsed_time2 = gameconfig.replay_length;
}

enum class pass_result { next, leave };

pass_result input_step()
{
    // In attract mode any key, exit request or keyboard/joystick flag ends the demo.
    if (idle_expired != 0) {
        if (dos_kb_get_char() != 0 || race_exit_request != 0 || get_kb_or_joy_flags() != 0) return pass_result::leave;
        return pass_result::next;
    }
    if (race_exit_request != 0) {
        // Leaves when the driving race ended other than by an abort, or when the request is 2.
        // Otherwise the exit request turns into the replay view of the race instead of leaving.
        if ((game_replay_mode == 0 && state.end_reason != CRASH_TYPE_ABORT) || race_exit_request == 2)
            return pass_result::leave;
        game_replay_mode = 2;
        race_exit_request = 0;
        mouse_minmax_position(0);
        loop_game(LOOP_GAME_LOCATE, 0, 0);
        loop_game(LOOP_GAME_PRESS, 4, 0);
        is_in_replay = 1;
        audio_carstate();
    }
    if (game_replay_mode == 2) loop_game(LOOP_GAME_INPUT, 0, 0);
    else race_handle_driving_input();
    return pass_result::next;
}

// Each pass does at most one simulation tick or one rewind step, and then possibly one picture. A
// pass returns early as soon as it has done its part.
pass_result one_pass()
{
    // 1-2: rewinding while Q is held, or starting a rewind.
    if (locals.rewinding != 0) {
        // The rewind goes on while Q is held without Ctrl, and ends as soon as Q is released or
        // Ctrl is pressed.
        if (kb_get_key_state(SCAN_Q) != 0 && kb_get_key_state(SCAN_CTRL) == 0) rewind_pass();
        else end_rewind();
    } else if (game_replay_mode == 0 && idle_expired == 0 && state.race_mode != 0 &&
               state.end_reason != CRASH_TYPE_ABORT &&
               (race_exit_request == 0 || (race_exit_request == 1 && state.end_reason != 0)) &&
               kb_get_key_state(SCAN_Q) != 0 && kb_get_key_state(SCAN_CTRL) == 0) {
        // A rewind starts only while driving a running race that was not aborted, with no exit
        // request or with one that follows a race end.
        start_rewind();
    } else if (race_exit_request == 0 && game_replay_mode == 0 && idle_expired == 0 && kb_checking() != 0) {
        race_handle_driving_input();
    }

    // 3: a change of view restarts the presentation.
    int16_t words[RACE_PRESENTATION_WATCHED];
    watched_words(words);
    // One copy of the watched words is kept between passes. A difference restarts the presentation
    // at the current time.
    if (std::memcmp(words, race_presentation.watched, sizeof words) != 0) {
        std::memcpy(race_presentation.watched, words, sizeof words);
        presentation_restart(presentation_clock_now());
    }

    // 4: at most one simulation tick per pass.
    if (state.frame != elapsed_time2) {
        // With analog steering while driving, the steering history is applied before the tick.
        if ((mouse_driving_enabled != 0 || dos_joystick_is_enabled() != 0) && game_replay_mode == 0)
            replay_apply_analog_steering_history();
        // After this tick the pass ends, so a backlog is worked off one tick per pass before any
        // picture is drawn.
        update_gamestate();
        idle_check();
        return pass_result::next;
    }

    // 6: pacing.
    bool zero = false;
    const int64_t now = presentation_clock_now();
    if (keenscan_enabled != 0) {
        // In the start sequence, or while race_mode is 0, ticks are released at most one per tick
        // duration by next_tick_deadline. For example, at 20 ticks a second a picture is drawn
        // every 50 ms.
        if (game_replay_mode == 1 || state.race_mode == 0) {
            if (now < race_presentation.next_tick_deadline) {
                wait_a_moment();
                return pass_result::next;
            }
            race_presentation.next_tick_deadline = now + static_cast<int64_t>(tick_duration_ns());
            locals.last_tick_drawn = static_cast<int16_t>(state.frame);
            if (game_replay_mode == 0 && state.race_mode == 0) zero = true;
        } else if (!paused_replay_view() && race_exit_request == 0) {
            // Otherwise each tick is drawn once; a pass that finds its tick already drawn only
            // waits.
            if (locals.last_tick_drawn == static_cast<int16_t>(state.frame)) {
                wait_a_moment();
                return pass_result::next;
            }
            locals.last_tick_drawn = static_cast<int16_t>(state.frame);
        }
    } else if (game_replay_mode == 0) {
        if (state.race_mode == 0) {
            zero = true;
        } else if (race_exit_request == 0) {
            if (locals.last_tick_drawn == static_cast<int16_t>(state.frame)) {
                wait_a_moment();
                return pass_result::next;
            }
            locals.last_tick_drawn = static_cast<int16_t>(state.frame);
        }
    }
    if (zero) {
        // The race clock and the recording stay at zero until the first input.
        state.frame = 0;
        elapsed_time2 = 0;
        gameconfig.replay_length = 0;
    }

    // 7: the picture.
    if (slow_video_mgmt != slow_video_mgmt_copy) {
        slow_video_mgmt_copy = slow_video_mgmt;
        init_rect_arrays();
    }
    if (locals.rewinding == 0 && recording_limit_warning_requested != 0) recording_limit_question();
    select_race_target();
    ghost_update(race_clock_tick(), framespersec);
    update_layout();
    const int64_t picture_time = presentation_clock_now();
    interpolation_bookkeeping(picture_time);
    bool drawn = false;
    if (keenscan_enabled != 0) {
        // In the high-resolution mode a rewind or a paused replay view draws at every pass.
        // Otherwise a picture is drawn only when the 60 Hz clock says one is due, and the clock is
        // advanced first.
        if (locals.rewinding != 0 || paused_replay_view()) {
            race_draw_visual();
            drawn = true;
        } else if (presentation_due(picture_time)) {
            presentation_advance(picture_time);
            race_draw_visual();
            drawn = true;
        }
    } else {
        // The low-resolution mode draws the live state once for each pass that reaches this point.
        race_draw_frame();
        drawn = true;
    }
    if (drawn) race_presentation.picture_drawn = 1;
    // Once the start sequence has finished, driving begins with a fresh state at the configured
    // rate.
    if (game_replay_mode == 1 && race_start_sequence_state == 0) {
        game_replay_mode = 0;
        init_game_state_with_frame_rate(configured_frame_rate);
    }
    // During a rewind no input step is taken; the Q key alone drives the rewind at the top of the
    // pass.
    if (locals.rewinding != 0) return pass_result::next;

    // 8: input.
    return input_step();
}

} // namespace

// e is the time in ns since the current state was copied and d is the tick duration. The result is
// the 16.16 part of the step from previous to current at the next sixtieth g. For example, with d
// 50 ms and e 10 ms, g is 1, so 65536e9/3e9 gives 21845, about a third. At e 40 ms, g is 3 and 3e9
// ≥ 3e9, so the result is 0x10000.
uint32_t race_interpolation_fraction(int64_t e, uint64_t d)
{
    if (e < 0) e = 0;
    if (static_cast<uint64_t>(e) >= d) return 0x10000;
    const uint64_t g = static_cast<uint64_t>(e) * PICTURES_PER_SECOND / static_cast<uint64_t>(NS_PER_SECOND) + 1;
    if (g * static_cast<uint64_t>(NS_PER_SECOND) >= d * PICTURES_PER_SECOND) return 0x10000;
    return static_cast<uint32_t>(65536000000000ull * g / (d * PICTURES_PER_SECOND));
}

uint16_t race_rewind_step(uint16_t start_tick, uint32_t t, uint32_t* time, uint32_t* distance)
{
    // The first REWIND_SLOW_TICKS of timer time in a rewind are counted at the slow rate, and any
    // time past that at the fast rate.
    const uint32_t m = t < REWIND_SLOW_TICKS - *time ? t : REWIND_SLOW_TICKS - *time;
    *time += m;
    // Distances are in twentieths of a tick. The slow part moves 3/20 of a tick per timer unit and
    // the fast part 6/20. Reaching the start clamps the result to tick 0.
    const uint32_t s = static_cast<uint32_t>(start_tick) * 20;
    if ((s - *distance) / 3 < m) {
        *distance = s;
        return 0;
    }
    *distance += 3 * m;
    const uint32_t r = t - m;
    if ((s - *distance) / 6 < r) {
        *distance = s;
        return 0;
    }
    *distance += 6 * r;
    // For example, with start tick 100, time 0 and t 10 (assuming REWIND_SLOW_TICKS is at least
    // 10), distance becomes 30, and 100 − 30/20 gives tick 99.
    return static_cast<uint16_t>(start_tick - *distance / 20);
}

void race_draw_frame()
{
    // The render scale comes from the adaptive state in the high-resolution mode and is 4
    // otherwise. A change repaints every page.
    const int s = keenscan_enabled != 0 ? frame_adaptive_render_scale(&frame_adaptive) : 4;
    if (s != locals.render_scale) {
        platform_hooks.hires_set_render_scale(s);
        locals.render_scale = s;
        full_redraw_frames_remaining = static_cast<uint8_t>(video_page_count);
    }
    sdl3_video_begin_track_frame(keenscan_enabled);
    // On a full redraw the dashboard background and the replay bar are painted again, and the bar
    // counts as not drawn on this buffer.
    if (full_redraw_frames_remaining != 0) {
        replay_controls_drawn[dashboard_buffer_index] = 0;
        if (dashboard_visible != 0) {
            sprite_set_target_clip_bounds(0, 320, dashbmp_y_copy, height_above_replaybar);
            setup_car_shapes(DASHBOARD_BACKGROUND);
        }
        if (replaybar_enabled != 0) {
            sprite_set_target_clip_bounds(0, 320, 0, 200);
            loop_game(LOOP_GAME_DRAW, state.frame, state.frame);
        }
    } else if (replaybar_enabled == 0) {
        replay_controls_drawn[dashboard_buffer_index] = 0;
    }
    // race_draw_visual sets drawing_interpolated, so only its calls draw the interpolated state
    // and the ghost; direct calls draw the live state.
    if (race_presentation.drawing_interpolated != 0) {
        update_frame_snapshot(frame_buffer_index, &rect_windshield, &race_presentation.interpolated,
                              race_presentation.ghost_valid != 0 ? &race_presentation.ghost_car : nullptr,
                              race_presentation.ghost_valid != 0 ? &race_presentation.ghost_camera : nullptr);
    } else {
        update_frame(frame_buffer_index, &rect_windshield);
    }
    if (dashboard_visible != 0 && dastbmp_y != 0) {
        // The overlapping part of the dashboard is repainted with the view: its
        // rows join the first layer of the dirty-rectangle list.
        if (slow_video_mgmt_copy != 0 && active_frame_rects != nullptr) {
            const rect overlap = {0, 320, dastbmp_y, dashbmp_y_copy};
            rect_union(&active_frame_rects[0], &overlap, &active_frame_rects[0]);
        }
        dashboard_draw_overlap(keenscan_enabled != 0 && replaybar_enabled != 0 ? 1 : 0);
    }
    frame_present(&rect_windshield);
    frame_fps_present_roof();
    if (dashboard_visible != 0) {
        sprite_set_target_clip_bounds(0, 320, dashbmp_y_copy, height_above_replaybar);
        setup_car_shapes(DASHBOARD_UPDATE);
        sprite_set_target_clip_bounds(0, 320, 0, 200);
    }
    if (frame_display_overlay_active() != 0) {
        mouse_draw_opaque_check();
        frame_fps_draw_text();
        mouse_draw_transparent_check();
    }
    // One full redraw is counted per page presented, until every page has been repainted.
    if (full_redraw_frames_remaining != 0) --full_redraw_frames_remaining;
    if (video_uses_page_flipping != 0) {
        mouse_draw_opaque_check();
        sprite_present_mcga_backbuffer();
        // The buffer index flips after each presentation, and the dashboard follows it.
        frame_buffer_index ^= 1;
        dashboard_buffer_index = frame_buffer_index;
        mouse_draw_transparent_check();
    }
    frame_fps_record_presented();
    sdl3_video_end_frame();
}

void race_draw_visual()
{
    // 0x10000 draws the current state. A part of the step is used only when interpolation is on
    // and no newer tick has arrived since the bookkeeping. At replay speed 2 the tick duration is
    // doubled.
    uint32_t f = 0x10000;
    if (race_presentation.interpolation_enabled != 0 && state.frame == race_presentation.current_tick) {
        uint64_t d = tick_duration_ns();
        if (game_replay_mode == 2 && replay_playback_speed == 2) d *= 2;
        f = race_interpolation_fraction(presentation_clock_now() - race_presentation.current_copy_time, d);
    }
    frame_interpolate_state(&race_presentation.interpolated, &state, &race_presentation.previous, f);
    const car_state* ghost = ghost_car_state();
    const ghost_camera_record* camera = ghost_camera_state();
    race_presentation.ghost_valid = ghost != nullptr && camera != nullptr ? 1 : 0;
    if (race_presentation.ghost_valid != 0) {
        race_presentation.ghost_car = *ghost;
        race_presentation.ghost_camera = *camera;
        // The ghost pose is sampled with span·(0x10000 − f); for example, f 0x8000 with span 1
        // gives 0x8000.
        if (race_presentation.interpolation_enabled != 0)
            ghost_sample_render_pose(race_clock_tick(), framespersec,
                                     static_cast<uint32_t>(race_presentation.span) * (0x10000 - f),
                                     &race_presentation.ghost_car, &race_presentation.ghost_camera);
    }
    select_race_target();
    race_presentation.drawing_interpolated = 1;
    race_draw_frame();
    race_presentation.drawing_interpolated = 0;
}

void race_handle_driving_input()
{
    for (;;) {
        // Keys are read until none is left or a shortcut returns non-zero, which stops the reading
        // for this pass.
        const uint16_t key = dos_kb_get_char();
        if (key == 0) break;
        if (handle_ingame_kb_shortcuts(key) != 0) break;
    }
    if (game_replay_mode != 1) return;
    dos_mouse_get_state(&mouse_butstate, &mouse_xpos, &mouse_ypos);
    // In the start sequence a mouse button, or one of the tested keyboard/joystick flags, ends the
    // sequence at once and driving begins.
    if ((mouse_butstate & 3) != 0 || (get_kb_or_joy_flags() & 0x30) != 0) {
        game_replay_mode = 0;
        race_start_sequence_state = 0;
        init_game_state_with_frame_rate(configured_frame_rate);
    }
}

void run_game()
{
    rect_windshield.left = 0;
    rect_windshield.right = 320;
    viewport_bottom_cache = -1;
    locals.keenscan_previous = keenscan_enabled;
    run_game_random = static_cast<uint16_t>(get_tobalrandom() << 3);
    replaybar_toggle = 1;
    is_in_replay = 0;
    enum { attract, replay, new_race } mode;
    // Attract mode plays the demo replay "default" with the next camera. If the demo cannot be
    // loaded, the function returns before any setup.
    if (idle_expired != 0) {
        mode = attract;
        camera_select_mode(static_cast<uint8_t>((cameramode + 1) & 3));
        game_replay_mode = 2;
        // Mend: the DOS program ended the game with a file error when the demo
        // replay was missing or damaged, and raced on a track that did not set
        // up; such a demo is skipped. The checked load sets the track up.
        if (file_load_replay_checked("", "default") != 0) return;
    } else if (gameconfig.replay_length != 0) {
        mode = replay;
        camera_select_mode(0);
        game_replay_mode = 2;
        is_in_replay = 1;
    } else {
        mode = new_race;
        camera_select_mode(0);
        game_replay_mode = 1;
    }
    // If the ghost cannot be prepared, the race is not set up: recording is switched off, the
    // ghost is ended, and the message waits for a key.
    if (mode == new_race && ghost_prepare_race() != 0) {
        replay_recording_flags = 0;
        ghost_end_race();
        // Mend: the text without its line end drew an empty box, and a box
        // that did not wait sent the player back to the menu without a word
        // (at every "Drive" while the failure lasts); the message waits for a
        // key.
        show_message(RACE_GHOST_FAILED_TEXT);
        return;
    }
    if (setup_player_cars() != 0) {
        free_player_cars();
        show_insufficient_memory_dialog();
        final_steps();
        return;
    }
    kbormouse = 0;
    replay_playback_speed = 0;
    race_exit_request = 1;
    set_frame_callback();
    // 255 never equals a mode, so the first update_layout always lays out.
    game_replay_mode_copy = 255;
    frame_buffer_index = 0;
    dashboard_buffer_index = 0;
    recording_limit_warning_requested = 0;
    if (mode == attract) {
        dashb_toggle = 0;
        framespersec = gameconfig.frames_per_second;
        init_game_state(-1);
    } else if (mode == replay) {
        set_up_replay_view();
    } else {
        set_up_new_race();
    }
    frame_keenscan_reset();
    frame_fps_reset();
    // The presentation is zeroed first, then its clock restarts at now, so the first picture is
    // due at once.
    std::memset(&race_presentation, 0, sizeof race_presentation);
    presentation_clock_restart(&race_presentation.clock, presentation_clock_now());
    locals.last_tick_drawn = -1;
    locals.rewinding = 0;
    locals.rewind_start = 0;
    locals.rewind_time = 0;
    locals.rewind_distance = 0;
    locals.cached_roof = -1;
    locals.cached_above_bar = -1;
    locals.render_scale = 4;

    for (;;) {
        const pass_result r = one_pass();
        // update_layout compares keenscan_enabled against this value, so a mode switch is seen on
        // the next pass.
        locals.keenscan_previous = keenscan_enabled;
        if (r == pass_result::leave) break;
    }
    // The opponent's finishing run in clean_up needs game_replay_mode 0, meaning the player was
    // driving when the loop ended.
    clean_up(game_replay_mode == 0);
    final_steps();
}

void race_loop_reset()
{
    std::memset(&race_presentation, 0, sizeof race_presentation);
    // Field by field over zeros, so the padding is as at program start.
    std::memset(&locals, 0, sizeof locals);
    // The same values as locals_at_start, so a reset race starts like the first one.
    locals.last_tick_drawn = -1;
    locals.cached_roof = -1;
    locals.cached_above_bar = -1;
    locals.render_scale = 4;
}
