// SPDX-License-Identifier: GPL-2.0-or-later
// The song sequencer: decodes the events of a track (variable-length deltas,
// notes, instrument, tempo, volume, controllers, loops, calls, bends) and runs
// them on the driver's channels from the timer callback, music at the song's
// tempo and effects once per 10 ms tick.
#pragma once

#include <cstdint>

#include "platform/dos_memory.h"

// Commands of the track grammar.
constexpr uint8_t SEQ_NOTE_LAST = 128;          // 0..128: note at the default velocity
constexpr uint8_t SEQ_NOTE_VELOCITY_LAST = 216; // 129..216: note with a velocity byte
constexpr uint8_t SEQ_END = 217;
constexpr uint8_t SEQ_STOP = 218;
constexpr uint8_t SEQ_RESTART = 219;
constexpr uint8_t SEQ_INSTRUMENT = 220;
constexpr uint8_t SEQ_TEMPO = 221;
constexpr uint8_t SEQ_VOLUME = 222;
constexpr uint8_t SEQ_CONTROLLER = 223;
constexpr uint8_t SEQ_VOICE_LIMIT = 224;
constexpr uint8_t SEQ_PRIORITY = 225;
constexpr uint8_t SEQ_LOOP_START = 226;
constexpr uint8_t SEQ_LOOP_END = 227;
constexpr uint8_t SEQ_VELOCITY = 228;
constexpr uint8_t SEQ_BEND = 229;
constexpr uint8_t SEQ_CALL = 230;
constexpr uint8_t SEQ_SKIP = 231;
constexpr uint8_t SEQ_DATA = 232;
constexpr uint8_t SEQ_DRIVER_VOICE = 233;
constexpr uint8_t SEQ_RESERVE = 234;

constexpr uint16_t SEQ_START_TICK_PERIOD = 128; // 1/128 timer ticks per music tick
constexpr uint16_t SEQ_TEMPO_DIVIDEND = 32000;
constexpr int SEQ_VARINT_MAX_BYTES = 5;
constexpr int SEQ_DRIVER_DATA_BYTES = 256;
// Events run on one channel in one tick before the tick is cut short.
constexpr int SEQ_EVENTS_PER_TICK_LIMIT = 4096;

struct audio_sequence_event {
    uint32_t delta;
    uint8_t command;
    uint8_t byte_argument;
    uint32_t value;
    // Mend: the event length is kept in 32 bits; as a byte it wraps to 0 for a
    // 256-byte event and the position would never advance.
    uint32_t length;
    const uint8_t* data; // skip and data blocks
    uint8_t data_length;
};

extern uint16_t audio_sequence_tick_period;
extern uint16_t audio_sequence_elapsed_ticks;
extern uint8_t audio_sequence_timer_active;
extern uint8_t dos_audio_driver_data[SEQ_DRIVER_DATA_BYTES];
extern uint8_t audio_driver_loaded;

// Decodes the event at `position` from at most `available` bytes. 0 when the
// event does not fit in them or a number runs longer than five bytes.
int audio_parse_event_bytes(const uint8_t* position, uint32_t available, audio_sequence_event* event);
// The same at a far address inside a live chunk (0 outside one); copies a data
// block (232) to dos_audio_driver_data.
int audio_parse_sequence_event(legacy_far_address position, audio_sequence_event* event);
void audio_service_sequence_channel(int channel);
int audio_sequence_command_has_byte_argument(int index);
void audio_sequence_timer();

void sequencer_reset();
