// SPDX-License-Identifier: GPL-2.0-or-later
// The song sequencer: the event grammar, one tick of one channel and the timer
// callback that moves the music channels at the song's tempo and the effect
// channels every tick.
#include "audio/sequencer.h"

#include <cstring>

#include "audio/adlib_voice.h"
#include "audio/audio_data.h"
#include "audio/ogg_music.h"
#include "audio/sound_driver.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "runtime/legacy_int.h"

// Timer units per music step: each timer call adds 128 units and one step is taken for every full
// period, so 128 gives one step per call.
uint16_t audio_sequence_tick_period = SEQ_START_TICK_PERIOD;
// The units gathered towards the next music step; after each moving timer call it is below the
// period.
uint16_t audio_sequence_elapsed_ticks;
// Set while audio_sequence_timer runs, so a call arriving during it returns at once.
uint8_t audio_sequence_timer_active;
// The payload of the last data event parsed, with zeros behind it.
uint8_t dos_audio_driver_data[SEQ_DRIVER_DATA_BYTES];
// audio_sequence_timer does nothing while this is 0.
uint8_t audio_driver_loaded;

namespace {

constexpr uint32_t CHUNK_LENGTH_BYTES = 4;
constexpr uint16_t TIMER_TICK_UNITS = 128;
constexpr int LAST_MUSIC_CHANNEL = AUDIO_MUSIC_CHANNEL_COUNT - 1;
constexpr int CONTROLLER_SUSTAIN = 64;
constexpr int16_t BEND_CENTRE = 8192;

// A bounded reader over the bytes of one event.
struct event_reader {
    const uint8_t* bytes;
    uint32_t available;
    uint32_t at;
    bool ok;

    uint8_t byte()
    {
        if (at >= available) {
            ok = false;
            return 0;
        }
        return bytes[at++];
    }
    uint32_t number()
    {
        uint32_t v = 0;
        for (int n = 0; n < SEQ_VARINT_MAX_BYTES; ++n) {
            const uint8_t b = byte();
            v = (v << 7) | (b & 0x7Fu);
            if ((b & 0x80) == 0 || !ok) return v;
        }
        ok = false;
        return 0;
    }
};

bool has_byte_argument(uint8_t command)
{
    // Commands from SEQ_END up are numbered from 0 for the table; commands below SEQ_END return
    // false without a lookup.
    return command >= SEQ_END && audio_sequence_command_has_byte_argument(command - SEQ_END) != 0;
}

legacy_far_address advance(legacy_far_address position, uint32_t length)
{
    // The result points `length` bytes on, or is null when the event claims more bytes than the
    // chunk has left, which stops the channel.
    uint32_t available = 0;
    const uint8_t* bytes = audio_far_bytes(position, &available);
    if (bytes == nullptr || length > available) return AUDIO_FAR_NULL;
    // The end of a chunk is no event: the next parse there fails and ends the track.
    return audio_far_of(bytes + length);
}

void end_track(int c)
{
    // The position is cleared and the voices released before the finish routine runs, so the
    // routine finds the channel already stopped.
    audio_channel& ch = audio_channels[c];
    ch.position = AUDIO_FAR_NULL;
    audio_release_channel_range(c, c);
    if (ch.finish_routine != nullptr) ch.finish_routine(c);
}

void controller_change(int c, uint8_t controller, uint8_t value)
{
    audio_channel& ch = audio_channels[c];
    // The sustain value is kept on the channel, and each live context the channel owns also gets
    // the controller through the driver.
    if (controller == CONTROLLER_SUSTAIN) ch.sustain = value;
    for (int slot = 0; slot < dos_audio_context_count; ++slot) {
        dos_audio_context& ctx = dos_audio_contexts[slot];
        if (ctx.state == AUDIO_SLOT_FREE || ctx.owner != c) continue;
        dos_audio_driver_set_control(slot, controller, value);
        // Lifting sustain sends contexts whose notes were already released into their release
        // phase.
        if (controller == CONTROLLER_SUSTAIN && value == 0 && ctx.state == AUDIO_SLOT_RELEASED)
            ctx.envelope_phase = AUDIO_ENV_RELEASE;
    }
}

void change_instrument(audio_channel& ch, uint8_t index)
{
    // Mend: an index past the song's instrument list is ignored instead of
    // reading past the header.
    if (index >= ch.instrument_count) return;
    uint32_t available = 0;
    const uint8_t* table = audio_far_bytes(ch.instrument_table, &available);
    // Each instrument entry is a 4-byte far address; index 3 spans bytes 12..15, so the table must
    // have at least 16 bytes.
    if (table == nullptr || 4u * index + 4u > available) return;
    ch.instrument = dos_memory_read_far(table + 4u * index);
}

// Runs one decoded event whose bytes end at `next`.
void execute(int c, const audio_sequence_event& e, legacy_far_address next)
{
    audio_channel& ch = audio_channels[c];
    const uint8_t command = e.command;
    if (command <= SEQ_NOTE_VELOCITY_LAST) {
        // Commands up to SEQ_NOTE_LAST use the channel's default velocity, those up to
        // SEQ_NOTE_VELOCITY_LAST carry their own; the note number is the command's low 7 bits.
        const uint8_t velocity = command <= SEQ_NOTE_LAST ? ch.default_velocity : e.byte_argument;
        audio_start_note(c, 0, static_cast<int32_t>(e.value), static_cast<uint8_t>(command & 0x7F), velocity, c);
        return;
    }
    switch (command) {
    case SEQ_END:
        // Return point 0 is the restart target, so returns use slots from 1 up and the depth
        // counts the open calls.
        if (ch.call_depth > 0) {
            ch.position = ch.return_points[ch.call_depth];
            ch.call_depth = static_cast<uint8_t>(ch.call_depth - 1);
        } else {
            end_track(c);
        }
        break;
    case SEQ_STOP: {
        // The routine is read first because the channel is set up again with a null routine before
        // it is called.
        const audio_finish_routine finish = ch.finish_routine;
        ch.position = AUDIO_FAR_NULL;
        audio_release_channel_range(c, c);
        audio_init_channel_range(c, c, nullptr, 0, audio_effect_rate, 0);
        if (finish != nullptr) finish(c);
        break;
    }
    case SEQ_RESTART:
        ch.call_depth = 0;
        ch.loop_depth = 0;
        // Both the call and loop stacks are dropped, and play goes back to return point 0.
        ch.position = ch.return_points[0];
        break;
    case SEQ_INSTRUMENT: change_instrument(ch, e.byte_argument); break;
    case SEQ_TEMPO:
        // Only music channels change the shared period; an argument of 0 gives period 0, which the
        // timer treats as a song standing still.
        if (c <= LAST_MUSIC_CHANNEL)
            audio_sequence_tick_period = legacy_u16_div_or_zero(SEQ_TEMPO_DIVIDEND, e.byte_argument);
        break;
    case SEQ_VOLUME: dos_audio_set_channel_volume(c, e.byte_argument); break;
    case SEQ_CONTROLLER: controller_change(c, e.byte_argument, static_cast<uint8_t>(e.value)); break;
    case SEQ_VOICE_LIMIT: ch.voice_limit = e.byte_argument; break;
    case SEQ_PRIORITY: ch.priority = e.byte_argument; break;
    case SEQ_VELOCITY: ch.default_velocity = e.byte_argument; break;
    case SEQ_DRIVER_VOICE: ch.driver_voice = e.byte_argument; break;
    case SEQ_RESERVE: audio_channel_reserved[c] = e.byte_argument; break;
    case SEQ_LOOP_START:
        // Mend: a fifth nested loop is ignored instead of writing past the
        // four loop slots.
        if (ch.loop_depth >= AUDIO_LOOP_LEVELS) break;
        // The loop body starts at the event after this one.
        ch.loop_starts[ch.loop_depth] = next;
        // The counter holds count - 1 in 8 bits, so count 0 stores 255.
        ch.loop_counters[ch.loop_depth] = as_u8(e.byte_argument - 1);
        ch.loop_depth = static_cast<uint8_t>(ch.loop_depth + 1);
        break;
    case SEQ_LOOP_END: {
        const uint8_t d = ch.loop_depth;
        if (d == 0) break;
        // DOS quirk: the jump is taken on the last pass as well, so count n
        // plays the body n + 1 times (count 0: 257 times).
        ch.position = ch.loop_starts[d - 1];
        const uint8_t before = ch.loop_counters[d - 1];
        ch.loop_counters[d - 1] = as_u8(before - 1);
        if (before == 0) ch.loop_depth = static_cast<uint8_t>(d - 1);
        break;
    }
    case SEQ_BEND: {
        uint8_t low = static_cast<uint8_t>(e.value & 0xFF);
        const uint8_t high = static_cast<uint8_t>(e.value >> 8);
        // DOS quirk: bit 0 of the high byte sets bit 7 of the low byte, and the
        // low byte then counts as signed.
        if (high & 1) low = static_cast<uint8_t>(low | 0x80);
        // Example: high 0x40 with low 0x00 gives 0 + (64 << 7) - 8192 = 0, the centre; high 0x41
        // with low 0x7F makes low 0xFF, so -1 + 8320 - 8192 = 127.
        ch.pitch_bend = as_i16(static_cast<int8_t>(low) + (static_cast<int32_t>(high) << 7) - BEND_CENTRE);
        dos_audio_driver_set_pitch(c);
        break;
    }
    case SEQ_CALL: {
        // Mend: a fourth nested call is ignored instead of writing past the
        // three return points.
        if (ch.call_depth >= AUDIO_RETURN_POINTS - 1) break;
        // The target's segment is in the high 16 bits of the value and its offset in the low 16.
        const legacy_far_address chunk = {static_cast<uint16_t>(e.value >> 16), static_cast<uint16_t>(e.value & 0xFFFF)};
        uint32_t available = 0;
        const uint8_t* bytes = audio_far_bytes(chunk, &available);
        // Mend: a target outside a live chunk is ignored.
        if (bytes == nullptr || available < CHUNK_LENGTH_BYTES) break;
        ch.call_depth = static_cast<uint8_t>(ch.call_depth + 1);
        // The depth is raised before the store, so a call never overwrites return point 0.
        ch.return_points[ch.call_depth] = next;
        // Play starts past the chunk's 4-byte length field.
        ch.position = audio_far_of(bytes + CHUNK_LENGTH_BYTES);
        break;
    }
    case SEQ_DATA: dos_audio_driver_send_data(static_cast<int32_t>(e.length) - 4); break;
    default: break;
    }
}

} // namespace

int audio_sequence_command_has_byte_argument(int index)
{
    // The index is a command minus SEQ_END; only the commands listed take a single byte argument.
    switch (index + SEQ_END) {
    case SEQ_INSTRUMENT:
    case SEQ_TEMPO:
    case SEQ_VOLUME:
    case SEQ_VOICE_LIMIT:
    case SEQ_PRIORITY:
    case SEQ_LOOP_START:
    case SEQ_VELOCITY:
    case SEQ_DRIVER_VOICE:
    case SEQ_RESERVE: return 1;
    default: return 0;
    }
}

int audio_parse_event_bytes(const uint8_t* position, uint32_t available, audio_sequence_event* event)
{
    *event = audio_sequence_event{};
    if (position == nullptr) return 0;
    event_reader r{position, available, 0, true};
    // Every event starts with its delta, the delay before it, then the command byte.
    event->delta = r.number();
    const uint8_t command = r.byte();
    event->command = command;
    if (command <= SEQ_NOTE_LAST) {
        event->value = r.number();
    } else if (command <= SEQ_NOTE_VELOCITY_LAST) {
        event->byte_argument = r.byte();
        event->value = r.number();
    } else if (has_byte_argument(command)) {
        event->byte_argument = r.byte();
    } else {
        switch (command) {
        case SEQ_END:
        case SEQ_STOP:
        case SEQ_RESTART:
        case SEQ_LOOP_END: break;
        case SEQ_CONTROLLER:
            event->byte_argument = r.byte();
            event->value = r.byte();
            break;
        case SEQ_BEND: {
            const uint8_t low = r.byte();
            // Two bytes, low byte first.
            event->value = static_cast<uint32_t>(low | r.byte() << 8);
            break;
        }
        case SEQ_CALL: {
            event->byte_argument = r.byte();
            uint32_t v = 0;
            // Four bytes after the byte argument, least significant first.
            for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(r.byte()) << (8 * i);
            event->value = v;
            break;
        }
        case SEQ_SKIP:
        case SEQ_DATA: {
            const uint8_t n = r.byte();
            event->data_length = n;
            // The payload stays in the source bytes; a length byte (up to 255) larger than what is
            // left fails the parse.
            event->data = position + r.at;
            if (r.ok && (r.at + n > available)) r.ok = false;
            r.at += n;
            break;
        }
        default: // 235..255: a byte and a number, no effect
            event->byte_argument = r.byte();
            event->value = r.number();
            break;
        }
    }
    // The length covers delta, command and arguments, and is what advance moves the position by.
    event->length = r.at;
    return r.ok ? 1 : 0;
}

int audio_parse_sequence_event(legacy_far_address position, audio_sequence_event* event)
{
    uint32_t available = 0;
    const uint8_t* bytes = audio_far_bytes(position, &available);
    if (!audio_parse_event_bytes(bytes, available, event)) return 0;
    // Only data events copy their payload; the buffer is cleared first so bytes past the payload
    // read as 0.
    if (event->command == SEQ_DATA) {
        std::memset(dos_audio_driver_data, 0, sizeof dos_audio_driver_data);
        std::memcpy(dos_audio_driver_data, event->data, event->data_length);
    }
    return 1;
}

void audio_service_sequence_channel(int c)
{
    if (c < 0 || c >= AUDIO_CHANNEL_COUNT) return;
    audio_channel& ch = audio_channels[c];
    int events = 0;
    for (;;) {
        // Waiting: each call uses up one tick of the delay.
        if (ch.delay != 0) {
            ch.delay = as_i32(static_cast<int64_t>(ch.delay) - 1);
            return;
        }
        if (far_is_null(ch.position)) return;
        // Mend: a track of endless zero-delta events (a restart or a loop
        // without delay) ends its tick after a bounded number of events
        // instead of hanging the timer.
        if (++events > SEQ_EVENTS_PER_TICK_LIMIT) return;
        audio_sequence_event e;
        if (!audio_parse_sequence_event(ch.position, &e)) {
            // Mend: an event that runs past its chunk ends the track.
            end_track(c);
            return;
        }
        // The position moves past the event before it runs, so calls, returns, restarts and loop
        // ends in execute can replace it.
        const legacy_far_address next = advance(ch.position, e.length);
        ch.position = next;
        execute(c, e, next);
        if (far_is_null(ch.position)) return;
        audio_sequence_event following;
        // The following event is parsed only for its delta: 0 runs it in this same call, while 3
        // lets three calls pass before it runs on the fourth.
        if (!audio_parse_sequence_event(ch.position, &following)) {
            end_track(c);
            return;
        }
        ch.delay = as_i32(following.delta);
    }
}

void audio_sequence_timer()
{
    // Nothing runs when the segments do not match, no driver is loaded, an update holds the lock,
    // or this function is already running.
    if (!dos_data_stack_segments_match() || !audio_driver_loaded || audio_update_lock || audio_sequence_timer_active) return;
    audio_sequence_timer_active = 1;
    audio_update_driver_contexts();
    // Mend: a tempo of 0 gives period 0; the song then stands still (its notes
    // still end) instead of catching up for ever.
    const bool moving = audio_music_active == 1 && audio_music_enabled == 1 && audio_suspended == 0 &&
                        audio_sequence_tick_period != 0;
    if (moving) {
        // The Ogg music counts the same ticks to know where the FM song is.
        sdl3_music_tick();
        audio_sequence_elapsed_ticks = as_u16(audio_sequence_elapsed_ticks + TIMER_TICK_UNITS);
        // Example: with period 96 the first call reaches 128, takes one step and keeps 32; the
        // next reaches 160, steps and keeps 64. Period 64 takes two steps per call. The test
        // against 0 stops the loop if a step sets tempo 0.
        while (audio_sequence_tick_period != 0 && audio_sequence_elapsed_ticks >= audio_sequence_tick_period) {
            for (int slot = 0; slot < dos_audio_context_count; ++slot) {
                const dos_audio_context& ctx = dos_audio_contexts[slot];
                // Music contexts advance once per step, before the music channels read their next
                // events.
                if (ctx.state != AUDIO_SLOT_FREE && ctx.owner <= LAST_MUSIC_CHANNEL) audio_advance_driver_context(slot);
            }
            audio_sequence_elapsed_ticks = as_u16(audio_sequence_elapsed_ticks - audio_sequence_tick_period);
            for (int c = 0; c < audio_music_channel_count && c < AUDIO_MUSIC_CHANNEL_COUNT; ++c) audio_service_sequence_channel(c);
        }
    } else {
        // While the song stands still its sounding contexts still advance once per call, so its
        // notes keep ending.
        for (int slot = 0; slot < dos_audio_context_count; ++slot) {
            const dos_audio_context& ctx = dos_audio_contexts[slot];
            if (ctx.state != AUDIO_SLOT_FREE && ctx.owner <= LAST_MUSIC_CHANNEL) audio_advance_driver_context(slot);
        }
    }
    // Effect channels run once per call whatever the tempo or music state.
    for (int c = AUDIO_FIRST_EFFECT_CHANNEL; c <= AUDIO_LAST_EFFECT_CHANNEL; ++c) audio_service_sequence_channel(c);
    audio_sequence_timer_active = 0;
}

void sequencer_reset()
{
    // Back to the start state: the default tempo, no gathered units, no data, and no driver
    // loaded.
    audio_sequence_tick_period = SEQ_START_TICK_PERIOD;
    audio_sequence_elapsed_ticks = 0;
    audio_sequence_timer_active = 0;
    std::memset(dos_audio_driver_data, 0, sizeof dos_audio_driver_data);
    audio_driver_loaded = 0;
}
