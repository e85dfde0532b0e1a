// SPDX-License-Identifier: GPL-2.0-or-later
// Recording a race (see the header): the frame callback on the 100 Hz timer,
// the input byte of each tick, the 12000-tick window and its slide, the race
// limit, and the analog steering history turned into digital bits.
#include "shell/replay_recording.h"

#include <cstring>

#include "audio/car_state_feed.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "platform/le_access.h"
#include "render/frame_camera.h"
#include "render/mouse_cursor.h"
#include "runtime/game_timing.h"
#include "runtime/legacy_int.h"
#include "shell/menu_input.h"
#include "shell/race_state.h"
#include "simulation/crash_state.h"
#include "simulation/engine.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/track_tables.h"

uint8_t frame_callback_active;
int8_t input_steering_value;
int8_t input_steering_history[STEERING_HISTORY];
uint8_t input_steering_history_valid[STEERING_HISTORY];

const uint8_t joystick_steering_table[JOYSTICK_STEERING_ENTRIES] = {
    0,  0,  0,  0,  0,  0,  4,  8,  12, 16, 20, 24, 28, 32,  36,  40,  44,
    48, 52, 56, 60, 64, 68, 72, 76, 84, 90, 98, 106, 114, 121, 127, 127, 127,
};

namespace {

constexpr int32_t REMOVE_WAIT_TICKS = 10;
constexpr int16_t SLOW_REPLAY_RELOAD = 2;
constexpr uint16_t SNAPSHOT_INTERVAL_SECONDS = 30;

constexpr int16_t MODE_DRIVING = 0;
constexpr int16_t MODE_START_SEQUENCE = 1;
constexpr int16_t MODE_REPLAY = 2;
constexpr uint8_t SPEED_HALF = 2;
constexpr uint8_t SPEED_DOUBLE = 3;

// Mouse x positions whose offset gives the steering: up to 142 steers left
// (x - 142), from 178 on right (x - 178); 143..177 is the straight zone.
constexpr int16_t MOUSE_LEFT_ZONE_END = 142;
constexpr int16_t MOUSE_RIGHT_ZONE_START = 178;
constexpr int32_t ANALOG_STEERING_LIMIT = 127;

constexpr uint16_t ACKNOWLEDGED_BYTE = 0x00FF;

constexpr uint16_t SCAN_CODE_A = 30;
constexpr uint16_t SCAN_CODE_Z = 44;
// Accelerate, brake and both gear bits: the joystick's analog x axis replaces
// the digital steering bits.
constexpr uint8_t NON_STEERING_BITS =
    CAR_INPUT_ACCELERATE | CAR_INPUT_BRAKE | CAR_INPUT_SHIFT_UP | CAR_INPUT_SHIFT_DOWN;

// Steering response table: 16 speed rows of 4 columns; column 1 steers right.
constexpr int STEERING_TABLE_COLUMNS = 4;
constexpr int STEERING_TABLE_RIGHT = 1;
constexpr unsigned STEERING_SPEED_ROW_SHIFT = 12;
constexpr int32_t OUTSIDE_TARGET_STEP_FACTOR = 4;

int history_slot(uint16_t tick) { return tick & (STEERING_HISTORY - 1); }

// One timer tick off the countdown; true when it ran out (a tick is due).
// The countdown was one byte in the DOS program and is counted as one here.
bool tick_countdown_ran_out()
{
    frame_callback_countdown = as_u8(frame_callback_countdown - 1);
    if (frame_callback_countdown != 0) return false;
    frame_callback_countdown = static_cast<int16_t>(timer_ticks_per_frame);
    frame_callback_count = as_u16(frame_callback_count + 1);
    return true;
}

void release_replay_ticks()
{
    if (!tick_countdown_ran_out()) return;
    if (replay_playback_speed == SPEED_HALF) {
        slow_replay_countdown = as_u8(slow_replay_countdown - 1);
        if (slow_replay_countdown != 0) return;
        replay_update_input_tick(0);
        slow_replay_countdown = SLOW_REPLAY_RELOAD;
    } else if (replay_playback_speed == SPEED_DOUBLE) {
        replay_update_input_tick(0);
        replay_update_input_tick(0);
    } else {
        replay_update_input_tick(0);
    }
}

void record_or_release_ticks()
{
    switch (game_replay_mode) {
    case MODE_DRIVING:
        if (state.end_countdown >= state.end_countdown_target) {
            // The end of a crash or finish has run out: recording stops.
            is_in_replay = 1;
            audio_carstate();
            return;
        }
        if (tick_countdown_ran_out()) replay_update_input_tick(0);
        return;
    case MODE_START_SEQUENCE:
        if (tick_countdown_ran_out()) replay_update_input_tick(0);
        return;
    case MODE_REPLAY:
        // A paused replay view is positioned by the replay viewer itself.
        if (is_in_replay == 0) release_replay_ticks();
        return;
    default:
        return;
    }
}

int8_t clamp_analog(int32_t v)
{
    return static_cast<int8_t>(v < -ANALOG_STEERING_LIMIT ? -ANALOG_STEERING_LIMIT
                                                          : (v > ANALOG_STEERING_LIMIT ? ANALOG_STEERING_LIMIT : v));
}

// DOS quirk: the slot is that of the tick being recorded before a window
// slide moves it down by c, which is no multiple of 64; the one tick recorded
// at a slide therefore finds no analog value and keeps only its other bits.
// Kept on purpose: the recorded bytes stay those of the DOS program.
void remember_analog_steering(int8_t steering)
{
    input_steering_value = steering;
    const int slot = history_slot(elapsed_time2);
    input_steering_history[slot] = steering;
    input_steering_history_valid[slot] = 1;
}

uint8_t sample_controls()
{
    uint8_t flags = 0;
    if (mouse_driving_enabled != 0) {
        dos_mouse_get_state(&mouse_butstate, &mouse_xpos, &mouse_ypos);
        remember_analog_steering(replay_mouse_steering(mouse_xpos));
        if (mouse_butstate & MOUSE_BUTTON_LEFT) flags = CAR_INPUT_BRAKE;
        else if (mouse_butstate & MOUSE_BUTTON_RIGHT) flags = CAR_INPUT_ACCELERATE;
    } else if (dos_joystick_is_enabled() != 0) {
        remember_analog_steering(replay_joystick_steering(joystick_get_scaled_x()));
        flags = as_u8(get_kb_or_joy_flags() & NON_STEERING_BITS);
    } else {
        flags = as_u8(get_kb_or_joy_flags());
    }
    if (kb_get_key_state(SCAN_CODE_A) != 0) flags = as_u8(flags | CAR_INPUT_SHIFT_UP);
    if (kb_get_key_state(SCAN_CODE_Z) != 0) flags = as_u8(flags | CAR_INPUT_SHIFT_DOWN);
    return flags;
}

// The recording window slides by one snapshot interval c: the snapshots move
// down one slot with their tick words reduced by c, the input bytes move down
// by c, and the window's start (elapsed_time1) moves up by c.
//
// Snapshots past the 20th: at 10 ticks per second the window spans 40
// intervals but "cvx" holds 20 images, and the DOS program slid slots 20..39
// too, reading and writing past the area. Here no snapshot exists beyond slot
// 19 (the game step takes none there, and restore_gamestate seeks into those
// ticks from slot 19 and re-simulates), so the slide runs over the 20 slots
// that exist. Slot 19 keeps its own image with its tick reduced by c: still
// the true state at its (new) tick, as slot 18 now is too, so seeking from it
// gives the same result; at 20 ticks per second this is exactly the DOS
// program's slide (its last slot is 19), and the game step takes slot 19
// again on reaching its tick.
void slide_recording_window()
{
    const uint16_t c = as_u16(static_cast<int32_t>(framespersec) * SNAPSHOT_INTERVAL_SECONDS);
    const uint16_t n = legacy_u16_div_or_zero(REPLAY_WINDOW_TICKS, c);
    for (uint16_t k = 1; k < n && k < SNAPSHOT_SLOTS; ++k) {
        uint8_t* image = gamestate_snapshot_image(k);
        uint8_t* previous = gamestate_snapshot_image(static_cast<uint16_t>(k - 1));
        if (image == nullptr || previous == nullptr) break;
        le_write_u16(image + GS_OFS_FRAME, as_u16(le_read_u16(image + GS_OFS_FRAME) - c));
        std::memcpy(previous, image, GAME_STATE_SIZE);
    }
    if (c < REPLAY_WINDOW_TICKS)
        std::memmove(replay_input_buffer, replay_input_buffer + c, static_cast<size_t>(REPLAY_WINDOW_TICKS - c));
    elapsed_time1 = as_u16(elapsed_time1 + c);
    gameconfig.replay_length = as_u16(gameconfig.replay_length - c);
    state.frame = as_u16(state.frame - c);
    elapsed_time2 = as_u16(elapsed_time2 - c);
}

} // namespace

int8_t replay_mouse_steering(int16_t x)
{
    // Mend: the driving limits of the mouse (15..305) keep the offsets within
    // -127..127; the DOS program's byte wrapped to the other side beyond them,
    // here the value is held at the end.
    if (x <= MOUSE_LEFT_ZONE_END) return clamp_analog(static_cast<int32_t>(x) - MOUSE_LEFT_ZONE_END);
    if (x >= MOUSE_RIGHT_ZONE_START) return clamp_analog(static_cast<int32_t>(x) - MOUSE_RIGHT_ZONE_START);
    return 0;
}

int8_t replay_joystick_steering(int16_t v)
{
    // DOS quirk: a value left of centre is looked up at -v - 1 (its one's
    // complement), so -7 gives -4 where 7 gives 8, and the dead zone is
    // -6..5. Kept on purpose: the recorded steering of a stick stays the DOS
    // program's.
    const int32_t index = v < 0 ? -static_cast<int32_t>(v) - 1 : v;
    // Mend: the scaled axis lies in -32..31; a larger magnitude reads the last
    // entry instead of past the table.
    const int32_t last = JOYSTICK_STEERING_ENTRIES - 1;
    const int32_t steering = joystick_steering_table[index < last ? index : last];
    return static_cast<int8_t>(v < 0 ? -steering : steering);
}

void set_frame_callback()
{
    frame_callback_count = 0;
    timer_reg_callback(frame_callback);
    frame_callback_active = 0;
}

void remove_frame_callback()
{
    timer_wait_ticks(REMOVE_WAIT_TICKS);
    timer_remove_callback(frame_callback);
}

void frame_callback()
{
    if (dos_data_stack_segments_match() == 0 || frame_callback_active != 0) return;
    frame_callback_active = 1;
    audio_feed_car_state(timer_ticks_per_frame);
    if (recording_limit_warning_requested == 0 && race_exit_request == 0) record_or_release_ticks();
    frame_callback_active = as_u8(frame_callback_active - 1);
}

void replay_update_input_tick(int16_t empty)
{
    uint8_t input = 0;
    if (empty == 0) {
        if (game_replay_mode == MODE_REPLAY) {
            if (elapsed_time2 < gameconfig.replay_length) {
                elapsed_time2 = as_u16(elapsed_time2 + 1);
            } else if (race_exit_request == 0) {
                // The replay has ended: the race loop shows the paused view.
                is_in_replay = 1;
                audio_carstate();
                race_exit_request = 1;
            }
            return;
        }
        if (state.end_reason == 0 && race_exit_request == 0 && game_replay_mode != MODE_START_SEQUENCE)
            input = sample_controls();
    }

    const uint16_t limit = as_u16(static_cast<int32_t>(framespersec) * RACE_LIMIT_SECONDS);
    if (as_u16(elapsed_time2 + elapsed_time1) >= limit) {
        update_crash_state(CRASH_TYPE_ABORT, 0);
        race_exit_request = 1;
        return;
    }

    if (elapsed_time2 == REPLAY_WINDOW_TICKS) {
        if (elapsed_time1 == 0 && (replay_overflow_acknowledged_word & ACKNOWLEDGED_BYTE) == 0) {
            // Asked once per race: the low byte remembers it.
            replay_overflow_acknowledged_word = as_u16((replay_overflow_acknowledged_word & ~ACKNOWLEDGED_BYTE) | 1);
            recording_limit_warning_requested = 1;
            return;
        }
        slide_recording_window();
    }

    // Mend: the DOS program wrote at any index; one past the window (only a
    // frame rate other than 10 or 20, which no path lets in, could leave one)
    // is not recorded instead of overwriting the tables after the buffer.
    if (replay_input_buffer == nullptr || elapsed_time2 >= REPLAY_WINDOW_TICKS) return;
    replay_input_buffer[elapsed_time2] = input;
    elapsed_time2 = as_u16(elapsed_time2 + 1);
    gameconfig.replay_length = as_u16(gameconfig.replay_length + 1);
}

void replay_apply_analog_steering_history()
{
    const uint16_t t = state.frame;
    const int slot = history_slot(t);
    if (input_steering_history_valid[slot] == 0) return;

    const int32_t target = input_steering_history[slot];
    const int32_t s = state.player.steering;
    const int8_t* table = steerWhlRespTable_ptr != nullptr ? steerWhlRespTable_ptr : steerWhlRespTable_20fps;
    const int32_t row = state.player.speed >> STEERING_SPEED_ROW_SHIFT;
    int32_t step = table[row * STEERING_TABLE_COLUMNS + STEERING_TABLE_RIGHT];
    // Turned further out than the target, or to the other side: the simulation
    // moves the wheel four times as fast.
    const int32_t low = target < -1 ? target : -1;
    const int32_t high = target > 1 ? target : 1;
    if (s < low || s > high) step = as_i8(step * OUTSIDE_TARGET_STEP_FACTOR);

    // Mend: a tick past the window is not written (the DOS program wrote
    // past the input buffer).
    if (replay_input_buffer != nullptr && t < REPLAY_WINDOW_TICKS) {
        if (target < s && target <= s - step) replay_input_buffer[t] = as_u8(replay_input_buffer[t] | CAR_INPUT_LEFT);
        if (target > s && target >= s + step) replay_input_buffer[t] = as_u8(replay_input_buffer[t] | CAR_INPUT_RIGHT);
    }
    input_steering_history_valid[slot] = 0;
}

void replay_recording_reset()
{
    frame_callback_active = 0;
    input_steering_value = 0;
    std::memset(input_steering_history, 0, sizeof input_steering_history);
    std::memset(input_steering_history_valid, 0, sizeof input_steering_history_valid);
}
