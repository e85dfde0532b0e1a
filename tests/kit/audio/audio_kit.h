// Test kit for the sound layer: a fixture that starts from program start with
// the arena, a virtual clock and the timer, sound data copied into chunks of
// the memory image, a register-write recorder, the timer driven tick by tick,
// and the output of the real SDL stream captured and measured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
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
// Pumps the timer tick by tick, taking what reaches the output stream after
// each tick (the device stays paused, so nothing else reads it). Mono
// samples scaled to -1..1 at the device's rate.
std::vector<float> kit_capture_ticks(uint32_t ticks);
int kit_capture_rate();

// Frequency of a periodic signal by counting rising zero crossings over the
// samples (linear interpolation between samples).
double kit_zero_crossing_frequency(const std::vector<float>& samples, int rate);
// Magnitude of the Goertzel filter at frequency f, normalised by length.
double kit_goertzel(const std::vector<float>& samples, int rate, double f);
float kit_peak(const std::vector<float>& samples);

// A sine instrument (carrier only) with the kit's default envelope.
instrument_spec kit_sine_instrument();
// A voice file with the given named instruments.
sound_bytes kit_voice_file(const std::vector<std::pair<std::string, instrument_spec>>& instruments);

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
