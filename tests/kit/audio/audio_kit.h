// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit for the sound layer: a fixture that starts from program start with
// the arena, a virtual clock and the timer, sound data copied into chunks of
// the memory image, a register-write recorder, the timer driven tick by tick,
// a playback device on the virtual clock that takes the real SDL stream's
// output, and the measures of what it played.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/datakit/sound_writer.h"

struct kit_register_write {
    uint32_t tick; // realtime counter of the timer when written
    uint8_t reg;
    uint8_t value;
};

// Every register write that reached the chip since the recorder started.
extern std::vector<kit_register_write> kit_register_log;
void kit_record_registers();

// The bytes in a new live chunk of the memory image (named as given).
uint8_t* kit_chunk(const char* name, const sound_bytes& bytes);
// Advances the virtual clock by n ticks of 10 ms and pumps the timer once.
void kit_run_ticks(uint32_t ticks);
// Pumps the timer tick by tick and returns what the kit's device played
// meanwhile (started with periods of one tick when it is not running). Mono
// samples scaled to -1..1 at the device's rate.
std::vector<float> kit_capture_ticks(uint32_t ticks);
int kit_capture_rate();

// A playback device on the virtual clock in place of SDL's own, which it
// pauses. From its start it takes the output stream's frames at the stream's
// output rate, a period of `period_frames` at a time, each at the moment it
// falls due, as SDL's device thread does; a period the stream cannot fill is
// made up with zeros, as SDL makes it up. It runs in front of the timer's
// audio update, so the periods that fell due since the last pump find the
// queue as that pump left it. Period 0: the size of SDL's device.
enum class kit_device_pace {
    exact,              // a period every period_frames / rate seconds
    whole_milliseconds, // as SDL's dummy and disk devices: a period every
                        // period_frames * 1000 / rate ms, rounded down, so they
                        // run fast (1024 frames at 44100 Hz every 23 ms: 1 %)
};
void kit_device_start(uint32_t period_frames, kit_device_pace pace = kit_device_pace::exact);
// Takes the periods due by now (for the end of a run).
void kit_device_catch_up();
void kit_device_stop();
bool kit_device_running();
// What it played since its start, and the frames it made up with zeros.
const std::vector<float>& kit_device_output();
uint64_t kit_device_short_frames();
uint32_t kit_device_period_frames();

// Stretches of exact zero samples of at least min_ms: their number and the
// longest, in milliseconds.
struct kit_silence {
    int stretches;
    double longest_ms;
};
kit_silence kit_silent_stretches(const std::vector<float>& samples, int rate, double min_ms);

// Frequency of a periodic signal by counting rising zero crossings over the
// samples (linear interpolation between samples).
double kit_zero_crossing_frequency(const std::vector<float>& samples, int rate);
// Magnitude of the Goertzel filter at frequency f, normalised by length.
double kit_goertzel(const std::vector<float>& samples, int rate, double f);
float kit_peak(const std::vector<float>& samples);

// The register-write trace ("MOLTAVEX_AUDIO_TRACE") into a new temporary
// file, from the next start of the driver until kit_trace_stop, which removes
// the file; what the file holds: its lines of register writes and of cleared
// queues, and the sample count of its end line.
struct kit_trace {
    int writes;
    int cleared;
    bool ended;
    uint64_t end_frames;
};
std::string kit_trace_start();
kit_trace kit_trace_read(const std::string& path);
void kit_trace_stop(const std::string& path);

// A sine instrument (carrier only) with the kit's default envelope.
instrument_spec kit_sine_instrument();
// A voice file with the given named instruments.
sound_bytes kit_voice_file(const std::vector<std::pair<std::string, instrument_spec>>& instruments);

// An engine idling near the listener and a looping song of two voices whose
// notes join (instrument "PIAN" of the voice file `voice`): sound without a
// pause of its own. Needs the driver started.
void kit_start_engine_and_song(uint8_t* voice);

class AudioTest : public ::testing::Test {
protected:
    // Program start, the arena, the virtual clock at 0, the timer set up, the
    // sound layer's hooks installed, the register recorder.
    void SetUp() override;
    // Shuts the driver down and frees the output.
    void TearDown() override;
    // audio_load_dos_driver with SDL's audio driver (the dummy driver in the
    // tests' environment), the device then paused for capture.
    void start_driver();
};

// Whether the Vorbis encoder (oggenc) is installed: the tests of Ogg music
// files encode their own.
inline bool kit_have_oggenc() { return std::system("command -v oggenc > /dev/null 2>&1") == 0; }
