// SPDX-License-Identifier: GPL-2.0-or-later
// The register-write trace file: one text line per event, counted in samples
// rendered since the driver started, by the main thread and the device thread
// alike.
#include "audio/opl_trace.h"

#include <cinttypes>
#include <cstdlib>

FILE* adlib_trace_file;
uint64_t adlib_trace_frames;
uint64_t adlib_trace_last_flush;
// Samples of sound between flushes of the file: with 44100, opl_trace_frames flushes at most once
// per 44100 counted samples.
uint32_t adlib_trace_sample_rate = OPL_TRACE_SAMPLE_RATE;
// Set once the I/O error message has been printed, so later failures stay silent until
// opl_trace_reset clears it.
int32_t adlib_trace_error_reported;

namespace {

constexpr const char* TRACE_VARIABLE = "MOLTAVEX_AUDIO_TRACE";

// Closes the trace on any open, write or flush failure; every later call then finds a null file
// and does nothing.
void trace_failed()
{
    if (adlib_trace_file != nullptr) std::fclose(adlib_trace_file);
    adlib_trace_file = nullptr;
    if (!adlib_trace_error_reported) {
        adlib_trace_error_reported = 1;
        std::fputs("Audio trace disabled after an I/O error.\n", stderr);
    }
}

void check(int printed)
{
    if (printed < 0) trace_failed();
}

} // namespace

void opl_trace_start()
{
    // The counters restart even when no trace is asked for, so the sample count starts from the
    // driver's start.
    adlib_trace_frames = 0;
    adlib_trace_last_flush = 0;
    adlib_trace_sample_rate = OPL_TRACE_SAMPLE_RATE;
    const char* path = std::getenv(TRACE_VARIABLE);
    if (path == nullptr || path[0] == '\0') return;
    adlib_trace_file = std::fopen(path, "wb");
    if (adlib_trace_file == nullptr) {
        trace_failed();
        return;
    }
    check(std::fprintf(adlib_trace_file, "MOLTAVEX_OPL_TRACE 1 %s %u %u\n", "velto", static_cast<unsigned>(OPL_TRACE_CHIP_CLOCK),
                       static_cast<unsigned>(adlib_trace_sample_rate)));
    // The header write may already have closed the file through check, hence the null test before
    // the flush.
    if (adlib_trace_file != nullptr && std::fflush(adlib_trace_file) != 0) trace_failed();
}

void opl_trace_write(uint8_t reg, uint8_t value, int queued)
{
    if (adlib_trace_file == nullptr) return;
    // One write line: the decimal sample count, W, the register and value as two hex digits each,
    // and the queued flag as given.
    check(std::fprintf(adlib_trace_file, "%" PRIu64 " W %02X %02X %d\n", adlib_trace_frames, static_cast<unsigned>(reg),
                       static_cast<unsigned>(value), queued));
}

void opl_trace_cleared()
{
    if (adlib_trace_file == nullptr) return;
    check(std::fprintf(adlib_trace_file, "%" PRIu64 " C\n", adlib_trace_frames));
}

void opl_trace_frames(uint32_t count)
{
    if (adlib_trace_file == nullptr) return;
    opl_trace_count_frames(count);
    // Example: at 44100 with the last flush at 44100, counting up to 88200 or beyond flushes and
    // moves the mark to the current count.
    if (adlib_trace_frames - adlib_trace_last_flush >= adlib_trace_sample_rate) {
        if (std::fflush(adlib_trace_file) != 0) trace_failed();
        adlib_trace_last_flush = adlib_trace_frames;
    }
}

void opl_trace_count_frames(uint32_t count)
{
    if (adlib_trace_file != nullptr) adlib_trace_frames += count;
}

void opl_trace_end()
{
    if (adlib_trace_file == nullptr) return;
    check(std::fprintf(adlib_trace_file, "%" PRIu64 " E\n", adlib_trace_frames));
    // A failed end line closes the file inside check, leaving nothing to close here.
    if (adlib_trace_file == nullptr) return;
    FILE* file = adlib_trace_file;
    // The global is cleared before fclose, so a failing close leaves no handle for a later call to
    // write to or close again.
    adlib_trace_file = nullptr;
    if (std::fclose(file) != 0) {
        adlib_trace_file = nullptr;
        if (!adlib_trace_error_reported) {
            adlib_trace_error_reported = 1;
            std::fputs("Audio trace disabled after an I/O error.\n", stderr);
        }
    }
}

void opl_trace_reset()
{
    if (adlib_trace_file != nullptr) std::fclose(adlib_trace_file);
    adlib_trace_file = nullptr;
    adlib_trace_frames = 0;
    adlib_trace_last_flush = 0;
    adlib_trace_sample_rate = OPL_TRACE_SAMPLE_RATE;
    // Clearing the flag lets the next trace report its own I/O error.
    adlib_trace_error_reported = 0;
}
