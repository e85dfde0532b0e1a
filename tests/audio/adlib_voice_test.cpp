// SPDX-License-Identifier: GPL-2.0-or-later
// OPL2 voice programming: pitch words from frequencies and notes, the volume
// law, the doubled-multiplier mode of plain engine patches, the register
// cache, the music mute, the trace file and the silent failure path.
#include "audio/adlib_voice.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "audio/audio_data.h"
#include "audio/audio_output.h"
#include "audio/sound_driver.h"
#include "kit/audio/audio_kit.h"
#include "kit/temp_dir.h"

namespace {

// The expected words put the block in bits 10 to 12 and the F-number in the low 10 bits, so 0x1400
// | 288 is block 5 with F-number 288; pitch 389 still fits block 0 while 390 already needs block
// 1.
TEST(AdlibPitchWords, FrequencyModeWordsFollowTheHalvingRule)
{
    struct row {
        uint16_t pitch;
        uint16_t word;
    } rows[] = {
        {389, 509},                   // the last pitch of block 0
        {390, 0x0400 | 255},          // the first of block 1
        {7040, 0x1400 | 288},         // 440 Hz: F 288, block 5
        {65535, 0x1C00 | 671},        // six halvings, block 7
        {0, 0},
    };
    // Streaming the pitch names the failing row in the message.
    for (const row& r : rows) EXPECT_EQ(adlib_pitch_word_for_frequency(r.pitch), r.word) << r.pitch;
}

// The rows match entry 24 + note % 12 of the table and a block of the low 3 bits of note / 12,
// both by C's truncating division: 69 gives entry 33 in block 5, and -13 gives quotient -1 (block
// 7) and remainder -1 (entry 23).
TEST(AdlibPitchWords, NoteWordsUseRowTwoOfTheTableAndTheOctaveAsBlock)
{
    struct row {
        int32_t note;
        uint16_t word;
    } rows[] = {
        {60, 0x1400 | 86},  // 60 / 12 = block 5, entry 24
        {69, 0x1400 | 144}, // entry 33
        {11, 0x0000 | 162},
        {-1, 0x0000 | 81},  // DOS quirk: -1 % 12 = -1 reads entry 23
        {-13, 0x1C00 | 81}, // the negative quotient's bits become block 7
    };
    for (const row& r : rows) EXPECT_EQ(adlib_pitch_word_for_note(r.note), r.word) << r.note;
}

// Every test of this fixture starts with the driver running.
class AdlibVoiceTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        start_driver();
    }
    // Voice 0 with the instrument, velocity 127, owned by `owner`.
    void give_voice(int voice, const instrument_spec& spec, int16_t owner = 16)
    {
        // Each call builds a fresh instrument chunk, so a voice can be given a new patch inside a
        // loop.
        const uint8_t* chunk = kit_chunk("instr", build_instrument(spec));
        adlib_voices[voice].instrument = audio_far_of(chunk);
        adlib_voices[voice].velocity = 127;
        adlib_voices[voice].owner = owner;
    }
};

// Register 0x43 is voice 0's carrier level. The rows show the patch's total level adding to the
// volume's attenuation (20 at volume 127 gives 21), and a volume of 200 acting as 127.
TEST_F(AdlibVoiceTest, VolumeLawGivesTheCarrierLevel)
{
    struct row {
        uint8_t total_level;
        uint8_t volume;
        uint8_t level;
    } rows[] = {{0, 127, 1}, {0, 64, 31}, {0, 0, 63}, {20, 127, 21}, {0, 200, 1}};
    for (const row& r : rows) {
        instrument_spec spec;
        spec.carrier.total_level = r.total_level;
        give_voice(0, spec);
        adlib_volume(0, r.volume);
        // DOS quirk: full volume writes level 1, not 0.
        EXPECT_EQ(adlib_registers[0x43], r.level) << int(r.total_level) << "/" << int(r.volume);
    }
}

// Voice 4's operators sit at offsets 9 and 12, so its level registers are 0x49 and 0x4C. The
// modulator keeps its key-scale bits (2 << 6) above the scaled level.
TEST_F(AdlibVoiceTest, AdditiveConnectionScalesTheModulatorToo)
{
    instrument_spec spec;
    spec.connection = 1;
    spec.modulator.total_level = 0;
    spec.modulator.key_scale_level = 2;
    give_voice(4, spec);
    adlib_volume(4, 64);
    EXPECT_EQ(adlib_registers[0x40 + 9], (2 << 6) | 31);
    EXPECT_EQ(adlib_registers[0x43 + 9], 31);
}

// Only the change to 0x56 reaches the log; the repeated 0x55 is dropped by the register cache.
TEST_F(AdlibVoiceTest, SameValueTwiceIsSentOnce)
{
    const size_t before = kit_register_log.size();
    adlib_write(0xA3, 0x55);
    adlib_write(0xA3, 0x55);
    adlib_write(0xA3, 0x56);
    ASSERT_EQ(kit_register_log.size(), before + 2);
    EXPECT_EQ(kit_register_log[before].value, 0x55);
    EXPECT_EQ(kit_register_log[before + 1].value, 0x56);
}

// adlib_registers keeps the levels the program asked for, while adlib_output_registers keeps what
// the chip gets. Muting raises both operators of the music voice (owner 3) to 0x3F and leaves the
// effect voice (owner 17, register 0x44) at level 1.
TEST_F(AdlibVoiceTest, MutingRaisesMusicLevelsOnlyAndUnmutingRestoresThem)
{
    instrument_spec spec;
    give_voice(0, spec, 3);  // a music channel
    give_voice(1, spec, 17); // an effect channel
    adlib_volume(0, 127);
    adlib_volume(1, 127);
    sdl3_audio_set_music_muted(1);
    EXPECT_EQ(adlib_output_registers[0x43], 0x3F);
    EXPECT_EQ(adlib_output_registers[0x40], 0x3F);
    EXPECT_EQ(adlib_output_registers[0x44], 1);
    // A level set while muted only updates the cache, and unmuting later restores it.
    adlib_volume(0, 64);
    EXPECT_EQ(adlib_output_registers[0x43], 0x3F) << "a new level stays muted";
    EXPECT_EQ(adlib_registers[0x43], 31);
    sdl3_audio_set_music_muted(0);
    EXPECT_EQ(adlib_output_registers[0x43], 31);
    EXPECT_EQ(adlib_output_registers[0x44], 1);
}

// In this mode both multipliers are doubled (modulator 2 to 4, carrier 0 to 1) and the block goes
// one lower, so the pitch is unchanged. B2 = 0x20 (key on) | 0x10 (block 4 << 2) | 1 (bit 8 of
// 288).
TEST_F(AdlibVoiceTest, PlainEnginePatchRunsDoubledAndOneBlockLower)
{
    instrument_spec spec;
    spec.modulator = {15, 0, 0, 15, 20, 0, 2, 0, 1, 0, 0, 0};
    spec.carrier = {15, 0, 0, 15, 0, 0, 0, 0, 1, 0, 0, 0};
    const uint8_t* chunk = kit_chunk("engi", build_instrument(spec));
    adlib_voices[2].note = AUDIO_FREQUENCY_NOTE;
    dos_audio_driver_prepare_context(3, 17, audio_far_of(chunk));
    EXPECT_EQ(adlib_voices[2].doubled, 1);
    EXPECT_EQ(adlib_registers[0x20 + 2] & 0x0F, 4);
    EXPECT_EQ(adlib_registers[0x23 + 2] & 0x0F, 1);
    adlib_write_pitch(2, 0x1400 | 288, 1);
    EXPECT_EQ(adlib_registers[0xA2], 288 & 0xFF);
    EXPECT_EQ(adlib_registers[0xB2], 0x20 | 0x10 | (288 >> 8)) << "block 4 with the key on";
    // At block 0 there is no lower block, so the F-number is halved instead: 301 becomes 150.
    adlib_write_pitch(2, 0x0000 | 301, 1);
    EXPECT_EQ(adlib_registers[0xA2], 150) << "block 0: the F-number halved";
    // A note from the table leaves the mode and restores both multipliers.
    adlib_voices[2].note = 60;
    adlib_write_pitch(2, 0x1400 | 86, 1);
    EXPECT_EQ(adlib_voices[2].doubled, 0);
    EXPECT_EQ(adlib_registers[0x20 + 2] & 0x0F, 2);
    EXPECT_EQ(adlib_registers[0x23 + 2] & 0x0F, 0);
}

// Same patch as above, but vibrato destination 130 keeps the multipliers as written.
TEST_F(AdlibVoiceTest, PatchWithAMultiplierDestinationIsNotDoubled)
{
    instrument_spec spec;
    spec.modulator = {15, 0, 0, 15, 20, 0, 2, 0, 1, 0, 0, 0};
    spec.carrier = {15, 0, 0, 15, 0, 0, 0, 0, 1, 0, 0, 0};
    spec.vibrato_destination = 130;
    const uint8_t* chunk = kit_chunk("engi", build_instrument(spec));
    adlib_voices[2].note = AUDIO_FREQUENCY_NOTE;
    dos_audio_driver_prepare_context(3, 17, audio_far_of(chunk));
    EXPECT_EQ(adlib_voices[2].doubled, 0);
    EXPECT_EQ(adlib_registers[0x23 + 2] & 0x0F, 0);
}

// A level of 40 writes (40 >> 1) ^ 0x3F = 43 under the key-scale bits. The multiplier value is
// taken shifted right by 3, keeping the patch's bits 0x80 and 0x20. Feedback 7 << 4 lands as 7 in
// bits 1 to 3 of 0xC0.
TEST_F(AdlibVoiceTest, ControlDestinationsWriteLevelsMultipliersAndFeedback)
{
    instrument_spec spec;
    spec.modulator.key_scale_level = 1;
    spec.carrier.tremolo = 1;
    give_voice(0, spec);
    adlib_control(0, AUDIO_DEST_MODULATOR_LEVEL, 40);
    EXPECT_EQ(adlib_registers[0x40], (1 << 6) | ((40 >> 1) ^ 0x3F));
    adlib_control(0, AUDIO_DEST_CARRIER_MULTIPLIER, 3 << 3);
    EXPECT_EQ(adlib_registers[0x23], 0x80 | 0x20 | 3);
    adlib_control(0, AUDIO_DEST_FEEDBACK, 7 << 4);
    EXPECT_EQ(adlib_registers[0xC0], 0x0E);
    const size_t before = kit_register_log.size();
    adlib_control(0, AUDIO_DEST_PITCH, 5);
    EXPECT_EQ(kit_register_log.size(), before) << "pitch is no register destination";
}

class AdlibTraceTest : public TempDirTest {};

TEST_F(AdlibTraceTest, TraceHoldsHeaderStartupWritesAndEnd)
{
    const std::string path = dir() + "/trace.txt";
    // The variable is set before the fixture starts the driver and cleared after teardown.
    setenv("MOLTAVEX_AUDIO_TRACE", path.c_str(), 1);
    // A local subclass exposes AudioTest's protected SetUp and TearDown. TestBody must be defined
    // because the test class is abstract.
    struct driver : AudioTest {
        void TestBody() override {}
        void up() { SetUp(), start_driver(); }
        void down() { TearDown(); }
    } fixture;
    fixture.up();
    fixture.down();
    unsetenv("MOLTAVEX_AUDIO_TRACE");
    std::ifstream in(path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "MOLTAVEX_OPL_TRACE 1 velto 3579545 44100");
    // After the header come 256 writes of zero at clock 0, one per register address, followed by
    // the two startup writes.
    for (int reg = 0; reg < 256; ++reg) {
        ASSERT_TRUE(std::getline(in, line));
        char expected[32];
        std::snprintf(expected, sizeof expected, "0 W %02X 00 0", reg);
        EXPECT_EQ(line, expected);
    }
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "0 W 01 20 0");
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "0 W 08 40 0");
    std::string last;
    while (std::getline(in, line)) last = line;
    EXPECT_EQ(last, "0 E");
}

TEST(AdlibFailure, BogusDeviceDriverContinuesSilently)
{
    struct driver : AudioTest {
        void TestBody() override {}
        void up() { SetUp(); }
        void down() { TearDown(); }
    } fixture;
    fixture.up();
    // The hint is set after SetUp, so only the driver's own device open meets the unknown driver.
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "bogus", SDL_HINT_OVERRIDE);
    testing::internal::CaptureStderr();
    // Even when the device fails, initialisation still reports every context.
    EXPECT_EQ(dos_audio_driver_initialize(), AUDIO_DRIVER_CONTEXT_COUNT);
    const std::string err = testing::internal::GetCapturedStderr();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    EXPECT_EQ(err.rfind("Audio unavailable: ", 0), 0u) << err;
    EXPECT_NE(err.find("; continuing silently.\n"), std::string::npos) << err;
    // The first newline is the final character, so the message is exactly one line.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
    EXPECT_EQ(adlib_ready, 0);
    // Writes and updates still go through with adlib_ready at 0.
    adlib_write(0xA0, 1); // later calls keep working without output
    sdl3_audio_update();
    fixture.down();
}

} // namespace
