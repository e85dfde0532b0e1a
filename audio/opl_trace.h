// SPDX-License-Identifier: GPL-2.0-or-later
// The optional text trace of every register write that reaches the chip
// ("MOLTAVEX_AUDIO_TRACE"): header, write, stream-cleared and end lines, with
// the count of samples rendered by either thread; an I/O error ends the trace
// with one message. Every call holds the chip's lock (or comes when there is
// no stream), as the device thread counts its samples here too.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr uint32_t OPL_TRACE_CHIP_CLOCK = 3579545;
constexpr uint32_t OPL_TRACE_SAMPLE_RATE = 44100;

extern FILE* adlib_trace_file;
extern uint64_t adlib_trace_frames;
extern uint64_t adlib_trace_last_flush;
extern uint32_t adlib_trace_sample_rate;
extern int32_t adlib_trace_error_reported;

// Resets the counters and opens the file named by the environment variable
// when it is set and not empty; writes the header line.
void opl_trace_start();
void opl_trace_write(uint8_t reg, uint8_t value, int queued);
void opl_trace_cleared();
// Counts rendered samples and flushes the file once per second of sound.
void opl_trace_frames(uint32_t count);
// Counts samples the device thread rendered, without touching the file (the
// main thread's next count flushes).
void opl_trace_count_frames(uint32_t count);
// Writes the end line and closes the file (nothing when none is open).
void opl_trace_end();
// Closes the file without the end line (layer reset).
void opl_trace_reset();
