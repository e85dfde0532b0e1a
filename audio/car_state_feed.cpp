// SPDX-License-Identifier: GPL-2.0-or-later
// The car-state ring of the engine sounds and audio_carstate: one record per
// game tick with the listener's offsets from both cars, chosen by the camera
// mode and the followed car, and the cars' engine and skid events.
#include "audio/car_state_feed.h"

#include "audio/audio_hooks.h"
#include "audio/engine_sounds.h"
#include "audio/sound_driver.h"
#include "platform/le_access.h"
#include "render/frame_camera.h"
#include "render/render_hooks.h"
#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"
#include "runtime/mmgr.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"

uint8_t* audio_car_state_records;
int16_t audio_car_state_write_index;
int16_t audio_car_state_read_index;
int16_t audio_car_state_interval;
uint8_t audio_car_state_ready;
uint8_t audio_player_car_flags;
uint8_t audio_opponent_car_flags;
uint8_t audio_previous_replay_mode;

namespace {

constexpr uint8_t CAMERA_CHASE = 1;
constexpr uint8_t CAMERA_TRACKSIDE = 3;
constexpr uint8_t EVENT_ENGINE = 1;
constexpr uint8_t EVENT_SKIDS = AUDIO_CAR_PAVED_SKID | AUDIO_CAR_OFFROAD_SKID;
constexpr int CAMERA_POSITION_BYTES = 6;

struct point3 {
    int16_t v[3];
};

bool opponent_races() { return gameconfig.opponent_number != 0; }

point3 car_current(const car_state& c)
{
    return {{as_i16(position_to_word(c.pos_x)), as_i16(position_to_word(c.pos_y)), as_i16(position_to_word(c.pos_z))}};
}

point3 car_previous(const car_state& c)
{
    return {{as_i16(position_to_word(c.prev_x)), as_i16(position_to_word(c.prev_y)), as_i16(position_to_word(c.prev_z))}};
}

point3 trackside_camera(uint8_t index)
{
    point3 p = {{0, 0, 0}};
    if (trackside_camera_positions == nullptr) return p;
    // DOS quirk: the camera index is not checked against the 64 cameras; a
    // larger one reads the tables that follow in the track data block, which
    // always holds it (255 cameras reach 1536 bytes past the table start).
    const uint8_t* at = trackside_camera_positions + CAMERA_POSITION_BYTES * index;
    const int16_t height = as_i16(camera_track_height_offset + AUDIO_TRACKSIDE_CAMERA_RISE);
    p.v[0] = le_read_i16(at);
    p.v[1] = as_i16(le_read_i16(at + 2) + height);
    p.v[2] = le_read_i16(at + 4);
    return p;
}

// The listener's points when the ghost car is followed: its chase camera, the
// trackside camera of its record or the car itself, then corrected for the
// ghost's tick rate. False when no ghost car (or no record) is there.
bool ghost_listener(point3& previous, point3& current)
{
    const car_state* ghost = render_hooks.ghost_car_state();
    const ghost_camera_record* record = render_hooks.ghost_camera_state();
    if (ghost == nullptr || record == nullptr) return false;
    if (cameramode == CAMERA_CHASE) {
        for (int i = 0; i < 3; ++i) {
            current.v[i] = record->chase[i];
            previous.v[i] = record->previous[i];
        }
    } else if (cameramode == CAMERA_TRACKSIDE) {
        // The record's index is the game state's byte, written by the ghost's
        // own race.
        current = trackside_camera(as_u8(record->trackside_index));
        previous = current;
    } else {
        current = car_current(*ghost);
        previous = car_previous(*ghost);
    }
    audio_hooks.ghost_adjust_camera_motion(previous.v, current.v);
    return true;
}

// The listener's previous and current points.
void listener(point3& previous, point3& current)
{
    const bool follow_opponent = followOpponentFlag != 0 && opponent_races();
    if (followOpponentFlag != 0 && !opponent_races() && ghost_listener(previous, current)) return;
    const car_state& followed = follow_opponent ? state.opponent : state.player;
    if (cameramode == CAMERA_CHASE) {
        const int16_t* cur = follow_opponent ? state.opponent_camera : state.player_camera;
        const int16_t* prev = follow_opponent ? state.opponent_camera_previous : state.player_camera_previous;
        for (int i = 0; i < 3; ++i) {
            current.v[i] = cur[i];
            previous.v[i] = prev[i];
        }
    } else if (cameramode == CAMERA_TRACKSIDE) {
        current = trackside_camera(state.trackside_camera_index[follow_opponent ? 1 : 0]);
        previous = current;
    } else {
        current = car_current(followed);
        previous = car_previous(followed);
    }
}

void write_offset(uint8_t* at, const point3& listener_point, const point3& car_point)
{
    for (int i = 0; i < 3; ++i) le_write_i16(at + 2 * i, as_i16(listener_point.v[i] - car_point.v[i]));
}

void stop_car_sounds(int handle, uint8_t& flags)
{
    if (flags & EVENT_SKIDS) audio_stop_skid_sound(handle);
    if (flags & AUDIO_CAR_ENGINE) audio_stop_engine(handle);
}

void car_events(const car_state& car, int handle, uint8_t& flags)
{
    const uint8_t events = car.event_flags;
    if ((events & EVENT_ENGINE) && !(flags & AUDIO_CAR_ENGINE)) {
        audio_start_engine(handle);
        flags = static_cast<uint8_t>(flags | AUDIO_CAR_ENGINE);
    } else if (!(events & EVENT_ENGINE) && (flags & AUDIO_CAR_ENGINE)) {
        audio_stop_engine(handle);
        flags = static_cast<uint8_t>(flags & ~AUDIO_CAR_ENGINE);
    }
    const uint8_t wanted = events & EVENT_SKIDS;
    const uint8_t playing = flags & EVENT_SKIDS;
    if (wanted == playing) return;
    if (playing) {
        // DOS quirk: a change of ground stops the skid first and starts the
        // other one a tick later.
        audio_stop_skid_sound(handle);
        flags = static_cast<uint8_t>(flags & ~EVENT_SKIDS);
    } else if (wanted & AUDIO_CAR_PAVED_SKID) {
        audio_play_paved_skid(handle);
        flags = static_cast<uint8_t>(flags | AUDIO_CAR_PAVED_SKID);
    } else {
        audio_play_offroad_skid(handle);
        flags = static_cast<uint8_t>(flags | AUDIO_CAR_OFFROAD_SKID);
    }
}

int16_t next_index(int16_t index) { return static_cast<int16_t>((index + 1) % AUDIO_CAR_STATE_RECORDS); }

// A change into the replay view whose channel reset waits for the engines'
// notes to fade, and the ticks it has waited.
struct waiting_reset {
    bool waiting;
    int16_t ticks;
};
waiting_reset reset_wait;

bool engine_notes_sounding()
{
    return audio_engine_note_sounding(audio_player_engine_channel) != 0 ||
           (opponent_races() && audio_engine_note_sounding(audio_opponent_engine_channel) != 0);
}

} // namespace

int audio_allocate_car_state_records()
{
    audio_car_state_records = mmgr_alloc_resbytes("audiostate", AUDIO_CAR_STATE_CHUNK_BYTES);
    for (int32_t i = 0; i < AUDIO_CAR_STATE_CHUNK_BYTES; ++i) audio_car_state_records[i] = 0;
    return 0;
}

void audio_apply_car_state_sample(const uint8_t* record, int16_t interval)
{
    namespace o = car_record_ofs;
    const auto word = [record](int at) { return le_read_i16(record + at); };
    audio_update_engine_spatial(audio_player_engine_channel, le_read_u16(record + o::PLAYER_RPM), word(o::PLAYER_PREVIOUS),
                                word(o::PLAYER_PREVIOUS + 2), word(o::PLAYER_PREVIOUS + 4), word(o::PLAYER_CURRENT),
                                word(o::PLAYER_CURRENT + 2), word(o::PLAYER_CURRENT + 4), interval);
    if (!opponent_races()) return;
    audio_update_engine_spatial(audio_opponent_engine_channel, le_read_u16(record + o::OPPONENT_RPM),
                                word(o::OPPONENT_PREVIOUS), word(o::OPPONENT_PREVIOUS + 2), word(o::OPPONENT_PREVIOUS + 4),
                                word(o::OPPONENT_CURRENT), word(o::OPPONENT_CURRENT + 2), word(o::OPPONENT_CURRENT + 4),
                                interval);
}

void audio_feed_car_state(uint16_t ticks_per_record)
{
    audio_car_state_interval = as_i16(audio_car_state_interval + 1);
    if (audio_car_state_interval < static_cast<int32_t>(ticks_per_record)) return;
    if (audio_car_state_read_index == audio_car_state_write_index || audio_car_state_records == nullptr) return;
    const int16_t read = audio_car_state_read_index;
    const int16_t index = read >= 0 && read < AUDIO_CAR_STATE_RECORDS ? read : 0;
    audio_apply_car_state_sample(audio_car_state_records + AUDIO_CAR_STATE_RECORD_BYTES * index,
                                 audio_car_state_interval);
    audio_car_state_interval = 0;
    audio_car_state_read_index = legacy_s16_rem_or_zero(as_i16(index + 1), AUDIO_CAR_STATE_RECORDS);
}

void audio_car_state_restart()
{
    audio_car_state_ready = 0;
    audio_player_car_flags = 0;
    audio_opponent_car_flags = 0;
    audio_car_state_read_index = 0;
    audio_car_state_write_index = 0;
    audio_car_state_interval = 0;
}

void audio_carstate()
{
    if (is_in_replay != 0) {
        if (audio_car_state_ready) {
            audio_car_state_read_index = audio_car_state_write_index;
            stop_car_sounds(audio_player_engine_channel, audio_player_car_flags);
            if (opponent_races()) stop_car_sounds(audio_opponent_engine_channel, audio_opponent_car_flags);
            audio_car_state_ready = 0;
            audio_player_car_flags = 0;
            audio_opponent_car_flags = 0;
        }
        if (as_u8(is_in_replay) != audio_previous_replay_mode) {
            // Mend: the reset silenced the engines at once, in the middle of
            // their waveform (a click at a replay's end, an Esc or a pause);
            // it now waits for their fade, as when an engine stops by itself.
            if (engine_notes_sounding()) {
                reset_wait = waiting_reset{true, 0};
            } else {
                audio_reset_channels();
            }
        }
    } else if (audio_car_state_records != nullptr) {
        audio_car_state_finish_reset();
        namespace o = car_record_ofs;
        const int16_t index = audio_car_state_write_index >= 0 && audio_car_state_write_index < AUDIO_CAR_STATE_RECORDS
                                  ? audio_car_state_write_index
                                  : 0;
        uint8_t* record = audio_car_state_records + AUDIO_CAR_STATE_RECORD_BYTES * index;
        point3 previous{}, current{};
        listener(previous, current);
        write_offset(record + o::PLAYER_PREVIOUS, previous, car_previous(state.player));
        write_offset(record + o::PLAYER_CURRENT, current, car_current(state.player));
        le_write_u16(record + o::PLAYER_RPM, state.player.rpm);
        if (opponent_races()) {
            write_offset(record + o::OPPONENT_PREVIOUS, previous, car_previous(state.opponent));
            write_offset(record + o::OPPONENT_CURRENT, current, car_current(state.opponent));
            le_write_u16(record + o::OPPONENT_RPM, state.opponent.rpm);
        }
        car_events(state.player, audio_player_engine_channel, audio_player_car_flags);
        if (opponent_races()) car_events(state.opponent, audio_opponent_engine_channel, audio_opponent_car_flags);
        audio_car_state_ready = 1;
        audio_car_state_write_index = next_index(index);
    }
    audio_previous_replay_mode = as_u8(is_in_replay);
}

void audio_car_state_tick()
{
    if (!reset_wait.waiting) return;
    reset_wait.ticks = as_i16(reset_wait.ticks + 1);
    if (engine_notes_sounding() && reset_wait.ticks < AUDIO_CAR_RESET_LONGEST_WAIT) return;
    audio_car_state_finish_reset();
}

void audio_car_state_finish_reset()
{
    if (!reset_wait.waiting) return;
    reset_wait = waiting_reset{false, 0};
    audio_reset_channels();
}

void car_state_feed_reset()
{
    reset_wait = waiting_reset{false, 0};
    audio_car_state_restart();
    audio_car_state_records = nullptr;
    audio_previous_replay_mode = 0;
}
