// SPDX-License-Identifier: GPL-2.0-or-later
// The engine sounds' feed from the simulation: the ring of 40 car-state
// records in the "audiostate" chunk that every game tick writes (listener
// offsets and rpm of both cars) and the frame callback hands on, and the
// per-tick start and stop of engines and skids from the cars' event bits.
#pragma once

#include <cstdint>

constexpr int AUDIO_CAR_STATE_RECORDS = 40;
constexpr int AUDIO_CAR_STATE_RECORD_BYTES = 34;
constexpr int32_t AUDIO_CAR_STATE_CHUNK_BYTES = AUDIO_CAR_STATE_RECORDS * AUDIO_CAR_STATE_RECORD_BYTES; // 1360
constexpr int16_t AUDIO_TRACKSIDE_CAMERA_RISE = 90;

// Byte offsets inside a record (all signed 16-bit words but the rpm).
namespace car_record_ofs {
constexpr int PLAYER_PREVIOUS = 6;
constexpr int PLAYER_CURRENT = 12;
constexpr int OPPONENT_PREVIOUS = 18;
constexpr int OPPONENT_CURRENT = 24;
constexpr int PLAYER_RPM = 30;
constexpr int OPPONENT_RPM = 32;
} // namespace car_record_ofs

// Car flags: engine started, paved skid playing, off-road skid playing.
constexpr uint8_t AUDIO_CAR_ENGINE = 1;
constexpr uint8_t AUDIO_CAR_PAVED_SKID = 2;
constexpr uint8_t AUDIO_CAR_OFFROAD_SKID = 4;

extern uint8_t* audio_car_state_records;
extern int16_t audio_car_state_write_index;
extern int16_t audio_car_state_read_index;
extern int16_t audio_car_state_interval;
extern uint8_t audio_car_state_ready;
extern uint8_t audio_player_car_flags;
extern uint8_t audio_opponent_car_flags;
extern uint8_t audio_previous_replay_mode;

// Reserves and zeroes the "audiostate" chunk. -> 0.
int audio_allocate_car_state_records();
// Hands one record to the engine handles.
void audio_apply_car_state_sample(const uint8_t* record, int16_t interval);
// The frame callback's feed, once per timer tick: one record handed on once
// at least `ticks_per_record` timer ticks have passed since the last one; an
// empty ring lets the interval grow, and the next record goes out with the
// longer interval.
void audio_feed_car_state(uint16_t ticks_per_record);
// A new race's sounds: no car sounds running, the ring empty and its
// interval 0 (the race resources' set-up).
void audio_car_state_restart();
void audio_carstate();
// The channel reset of a change into the replay view waits while a stopped
// engine's note fades (its key released, the chip's release heard, then the
// voice muted by its own envelope's end), so the engine does not stop in the
// middle of its waveform. The engine timer looks once per tick and resets the
// channels when no engine note sounds any more, or after the longest wait;
// the race advancing again or the engine timer's removal resets them at once.
constexpr int16_t AUDIO_CAR_RESET_LONGEST_WAIT = 20; // timer ticks
void audio_car_state_tick();
void audio_car_state_finish_reset();

void car_state_feed_reset();
