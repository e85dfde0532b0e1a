// SPDX-License-Identifier: GPL-2.0-or-later
// Engine handles and car sounds: handle set-up, target volume and pitch from
// distance, closing speed and rpm, the 10 ms smoothing, one-shots and skids
// with their priorities and volumes, and the car-state ring that the game
// step fills with engine and skid events.
#include "audio/engine_sounds.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "audio/adlib_voice.h"
#include "audio/audio_data.h"
#include "audio/audio_hooks.h"
#include "audio/audio_install.h"
#include "audio/audio_resources.h"
#include "audio/car_state_feed.h"
#include "audio/sequencer.h"
#include "audio/sound_driver.h"
#include "kit/audio/audio_kit.h"
#include "platform/dos_runtime.h"
#include "platform/le_access.h"
#include "render/frame_camera.h"
#include "render/render_hooks.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/simulation_hooks.h"

namespace {

class EngineSoundsTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        start_driver();
        instrument_spec engine;
        engine.rpm_divisor = 20;
        engine.base_pitch = 50;
        engine.envelope_sustain = 100;
        voice = kit_chunk("engvoice", kit_voice_file({{"ENGI", engine}, {"FX  ", kit_sine_instrument()}}));
        std::vector<resource_entry_spec> sounds;
        for (const char* name : {"STAR", "STOP", "BLOW", "CRAS", "SKID", "SKI2", "BUMP", "SCRA"}) {
            sound_bytes t;
            track_byte_command(t, 0, SEQ_INSTRUMENT, 0);
            track_note(t, 0, 60, 50);
            track_command(t, 50, SEQ_END);
            sound_spec spec;
            spec.kind = 1;
            spec.instruments = {"FX  "};
            spec.tracks = {"trk1"};
            spec.chunks = {{"trk1", t}};
            sounds.push_back({name, build_sound(spec)});
        }
        effects = kit_chunk("engfx", build_sound_file(sounds));
        audio_add_driver_timer();
        handle = audio_init_engine(AUDIO_ENGINE_TAG_PLAYER, &player_engine_definition, voice, effects);
        audio_player_engine_channel = handle;
    }

    audio_engine_handle& h() { return audio_timers[handle]; }

    // The engine's target after one record at `interval` with the listener
    // `previous` and `current` units away along x.
    void listen(uint16_t rpm, int16_t previous, int16_t current, int16_t interval)
    {
        audio_update_engine_spatial(handle, rpm, previous, 0, 0, current, 0, 0, interval);
    }

    uint8_t* voice = nullptr;
    uint8_t* effects = nullptr;
    int16_t handle = -1;
};

TEST_F(EngineSoundsTest, InitReservesAnEffectChannelAndResolvesTheSounds)
{
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(h().engine_channel, 16);
    EXPECT_EQ(audio_channel_reserved[16], 1);
    EXPECT_EQ(audio_channels[16].priority, 127);
    EXPECT_EQ(h().target_pitch, 50 * 16 + 500 / 20);
    EXPECT_EQ(h().last_volume, 255);
    EXPECT_EQ(h().last_pitch, -1);
    for (int entry = ENGINE_SOUND_START; entry < AUDIO_ENGINE_SOUNDS; ++entry)
        EXPECT_FALSE(far_is_null(h().sounds[entry])) << entry;
    EXPECT_TRUE(far_is_null(h().sounds[1])) << "the second engine entry is never resolved";
    const int16_t second = audio_init_engine(AUDIO_ENGINE_TAG_OPPONENT, &opponent_engine_definition, voice, effects);
    EXPECT_EQ(audio_timers[second].engine_channel, 17);
}

TEST_F(EngineSoundsTest, AllHandlesTakenIsFatal)
{
    sdl3_batch_mode = 1;
    EXPECT_EXIT(
        {
            for (int i = 0; i < AUDIO_ENGINE_HANDLES; ++i) audio_init_engine(32, &opponent_engine_definition, voice, effects);
        },
        testing::ExitedWithCode(1), "InitEngine: All handles used.");
}

TEST_F(EngineSoundsTest, TargetVolumeAndPitchFollowDistanceClosingSpeedAndRpm)
{
    struct row {
        int16_t previous, current, interval;
        uint8_t volume;
        uint16_t pitch;
    } rows[] = {
        {0, 0, 5, 127, 950},
        {3000, 3000, 5, 64, 950},      // 127 - 381000 / 6000
        {3030, 3000, 5, 60, 1055},     // approaching at 600 units/s: 950 * 6000 / 5400, v - v/16
        {2970, 3000, 5, 64, 863},      // receding: 950 * 6000 / 6600
        {3060, 3000, 1, 60, 777},      // w = 6000: the pitch keeps its last target
        {3030, 3000, 0, 64, 950},      // interval 0: no Doppler
        {6000, 6000, 5, 0, 950},       // at 6000 the volume is 0, the pitch still set
    };
    for (const row& r : rows) {
        h().target_pitch = 777;
        listen(3000, r.previous, r.current, r.interval);
        EXPECT_EQ(h().target_volume, r.volume) << r.previous << " -> " << r.current << " @" << r.interval;
        EXPECT_EQ(h().target_pitch, r.pitch) << r.previous << " -> " << r.current << " @" << r.interval;
    }
    h().target_pitch = 777;
    listen(3000, 7000, 7000, 5);
    EXPECT_EQ(h().target_volume, 0);
    EXPECT_EQ(h().target_pitch, 777) << "beyond 6000 the pitch is not changed";
    listen(5000, 0, 0, 5);
    EXPECT_EQ(h().target_pitch, 50 * 16 + 5000 / 20) << "the pitch rises with rpm";
}

TEST_F(EngineSoundsTest, TimerSmoothsAnEighthOfTheWayPerTick)
{
    audio_start_engine(handle);
    ASSERT_GE(h().engine_context, 0);
    listen(3000, 0, 0, 5);
    audio_driver_timer();
    EXPECT_EQ(audio_channels[16].volume, 15);
    EXPECT_EQ(h().last_pitch, 118);
    audio_driver_timer();
    EXPECT_EQ(audio_channels[16].volume, 29);
    for (int t = 0; t < 100; ++t) audio_driver_timer();
    EXPECT_EQ(audio_channels[16].volume, 126) << "the smoothing settles just below its target";
    EXPECT_EQ(adlib_voices[h().engine_context - 1].frequency_word, adlib_pitch_word_for_frequency(h().last_pitch));
}

TEST_F(EngineSoundsTest, OneShotAndSkidVolumesFollowTenLowerNeverBelowZero)
{
    audio_play_engine_start(handle);
    audio_play_paved_skid(handle);
    ASSERT_GE(h().oneshot_channel, 16);
    ASSERT_GE(h().skid_channel, 16);
    listen(3000, 0, 0, 5);
    audio_driver_timer();
    EXPECT_EQ(audio_channels[h().oneshot_channel].volume, 5);
    EXPECT_EQ(audio_channels[h().skid_channel].volume, 5);
    listen(3000, 5000, 5000, 5);
    h().smoothed_volume = 0;
    h().refresh = 1;
    audio_driver_timer();
    EXPECT_EQ(audio_channels[h().skid_channel].volume, 0);
}

TEST_F(EngineSoundsTest, EngineStartWaitsForTheStartSoundThenStopReleasesTheNote)
{
    audio_play_engine_start(handle);
    EXPECT_EQ(h().start_pending, 1);
    audio_driver_timer();
    EXPECT_EQ(h().running, 0) << "the start sound still plays";
    audio_stop_effect_channel(h().oneshot_channel);
    audio_driver_timer();
    EXPECT_EQ(h().running, 1);
    EXPECT_EQ(h().start_pending, 0);
    const int16_t context = h().engine_context;
    ASSERT_GE(context, 1);
    EXPECT_EQ(dos_audio_contexts[context].duration, -33) << "a note without end";
    audio_stop_engine(handle);
    EXPECT_EQ(h().engine_context, -1);
    EXPECT_EQ(dos_audio_contexts[context].duration, 1);
    audio_update_driver_contexts();
    audio_update_driver_contexts();
    EXPECT_EQ(dos_audio_contexts[context].state, AUDIO_SLOT_FREE) << "released and ended";
}

TEST_F(EngineSoundsTest, EngineWithoutAChannelStaysSilent)
{
    for (int c = 17; c < 24; ++c) audio_channel_reserved[c] = 1;
    const int16_t second = audio_init_engine(AUDIO_ENGINE_TAG_OPPONENT, &opponent_engine_definition, voice, effects);
    EXPECT_EQ(audio_timers[second].engine_channel, -1);
    audio_start_engine(second);
    EXPECT_EQ(audio_timers[second].running, 0) << "Mend: nothing starts on channel -1";
    audio_driver_timer();
    audio_stop_engine(second);
}

TEST_F(EngineSoundsTest, CrashTakesAChannelFromABumpButNotTheOtherWayRound)
{
    for (int c = 17; c < 24; ++c) {
        audio_play_bump(handle);
        ASSERT_EQ(h().oneshot_channel, c);
    }
    audio_play_crash_and_stop_engine(handle);
    EXPECT_EQ(h().oneshot_channel, 23) << "the crash (100) steals from a bump (64)";
    for (int c = 17; c < 23; ++c) audio_channels[c].priority = 100;
    audio_play_bump(handle);
    EXPECT_EQ(h().oneshot_channel, -1) << "a bump cannot take a crash's channel";
}

TEST_F(EngineSoundsTest, RemovingTheTimerFreesTheEngineChannels)
{
    audio_remove_driver_timer();
    EXPECT_EQ(audio_channel_reserved[16], 0);
    EXPECT_EQ(h().in_use, 0);
}

class CarStateFeedTest : public EngineSoundsTest {
protected:
    void SetUp() override
    {
        EngineSoundsTest::SetUp();
        audio_allocate_car_state_records();
        gameconfig.opponent_number = 0;
        cameramode = 0;
        state.player.pos_x = 64 * 1000;
        state.player.prev_x = 64 * 990;
    }
    uint8_t* record(int index) { return audio_car_state_records + AUDIO_CAR_STATE_RECORD_BYTES * index; }
};

TEST_F(CarStateFeedTest, RecordsHoldTheListenersOffsetsAndTheRingWraps)
{
    cameramode = 1; // chase camera
    state.player_camera[0] = 1100;
    state.player_camera_previous[0] = 1080;
    state.player.rpm = 4321;
    audio_carstate();
    EXPECT_EQ(le_read_i16(record(0) + car_record_ofs::PLAYER_CURRENT), 100);
    EXPECT_EQ(le_read_i16(record(0) + car_record_ofs::PLAYER_PREVIOUS), 90);
    EXPECT_EQ(le_read_u16(record(0) + car_record_ofs::PLAYER_RPM), 4321);
    EXPECT_EQ(audio_car_state_ready, 1);
    for (int i = 1; i < 40; ++i) audio_carstate();
    EXPECT_EQ(audio_car_state_write_index, 0) << "modulo 40";
    cameramode = 0;
    audio_carstate();
    EXPECT_EQ(le_read_i16(record(0) + car_record_ofs::PLAYER_CURRENT), 0) << "in-car: the car itself";
}

TEST_F(CarStateFeedTest, TracksideListenerRisesAboveItsCamera)
{
    static uint8_t block[TRAKDATA_SIZE];
    trackside_camera_positions = block + TRAKDATA_OFS_CAMERA_POSITIONS;
    le_write_i16(trackside_camera_positions + 6 * 2, 1500);
    le_write_i16(trackside_camera_positions + 6 * 2 + 2, 10);
    state.trackside_camera_index[0] = 2;
    cameramode = 3;
    audio_carstate();
    EXPECT_EQ(le_read_i16(record(0) + car_record_ofs::PLAYER_CURRENT), 500);
    EXPECT_EQ(le_read_i16(record(0) + car_record_ofs::PLAYER_CURRENT + 2), 100);
    EXPECT_EQ(le_read_i16(record(0) + car_record_ofs::PLAYER_PREVIOUS), 510) << "the same point both times";
    // The replay viewer's zoom raises the trackside camera; the listener goes with it.
    camera_track_height_offset = 300;
    audio_carstate();
    EXPECT_EQ(le_read_i16(record(1) + car_record_ofs::PLAYER_CURRENT + 2), 400);
}

// Following the ghost car (no opponent): the listener is taken from the
// ghost's car and camera record that the render hooks give, then handed to the
// ghost's motion correction; without a ghost car the player's is used.
TEST_F(CarStateFeedTest, AFollowedGhostGivesTheListener)
{
    static car_state ghost;
    static ghost_camera_record camera;
    static uint8_t block[TRAKDATA_SIZE];
    static int corrected;
    ghost = car_state{};
    ghost.pos_x = 64 * 1200;
    ghost.prev_x = 64 * 1150;
    camera = ghost_camera_record{{1400, 0, 0}, {1300, 0, 0}, 3, 0, 0};
    corrected = 0;
    trackside_camera_positions = block + TRAKDATA_OFS_CAMERA_POSITIONS;
    le_write_i16(trackside_camera_positions + 6 * 3, 1700);
    render_hooks.ghost_car_state = []() -> const car_state* { return &ghost; };
    render_hooks.ghost_camera_state = []() -> const ghost_camera_record* { return &camera; };
    audio_hooks.ghost_adjust_camera_motion = [](int16_t previous[3], const int16_t current[3]) {
        ++corrected;
        previous[0] = static_cast<int16_t>(current[0] - 5);
    };
    followOpponentFlag = 1;
    const struct {
        uint8_t camera;
        int16_t current, previous;  // the listener's x less the player car's x (1000, before: 990)
    } cases[] = {
        {1, 400, 405},  // the record's chase camera, previous corrected
        {3, 700, 705},  // the record's trackside camera
        {0, 200, 205},  // the ghost car itself
    };
    int index = 0;
    for (const auto& c : cases) {
        cameramode = c.camera;
        audio_carstate();
        EXPECT_EQ(le_read_i16(record(index) + car_record_ofs::PLAYER_CURRENT), c.current) << int(c.camera);
        EXPECT_EQ(le_read_i16(record(index) + car_record_ofs::PLAYER_PREVIOUS), c.previous) << int(c.camera);
        ++index;
    }
    EXPECT_EQ(corrected, 3);
    render_hooks.ghost_car_state = render_hook_defaults.ghost_car_state;
    cameramode = 0;
    audio_carstate();
    EXPECT_EQ(le_read_i16(record(index) + car_record_ofs::PLAYER_CURRENT), 0) << "no ghost car: the player's";
    EXPECT_EQ(corrected, 3);
    followOpponentFlag = 0;
    render_hooks_reset();
    audio_hooks_reset();
}

TEST_F(CarStateFeedTest, EventBitsStartEnginesAndSkidsAndAGroundChangeTakesTwoTicks)
{
    state.player.event_flags = 1;
    audio_carstate();
    EXPECT_EQ(h().running, 1);
    EXPECT_EQ(audio_player_car_flags, AUDIO_CAR_ENGINE);
    state.player.event_flags = 1 | 2;
    audio_carstate();
    EXPECT_EQ(audio_player_car_flags, AUDIO_CAR_ENGINE | AUDIO_CAR_PAVED_SKID);
    EXPECT_GE(h().skid_channel, 16);
    state.player.event_flags = 1 | 4;
    audio_carstate();
    EXPECT_EQ(audio_player_car_flags, AUDIO_CAR_ENGINE) << "DOS quirk: first the old skid stops";
    EXPECT_EQ(h().skid_channel, -1);
    audio_carstate();
    EXPECT_EQ(audio_player_car_flags, AUDIO_CAR_ENGINE | AUDIO_CAR_OFFROAD_SKID) << "then the new one starts";
    state.player.event_flags = 0;
    audio_carstate();
    audio_carstate();
    EXPECT_EQ(audio_player_car_flags, 0);
    EXPECT_EQ(h().running, 0);
}

TEST_F(CarStateFeedTest, ReplayViewDropsRecordsStopsSoundsAndResetsOncePerChange)
{
    state.player.event_flags = 1 | 2;
    audio_carstate();
    audio_carstate();
    ASSERT_EQ(h().running, 1);
    audio_car_state_read_index = 0;
    is_in_replay = 1;
    audio_carstate();
    EXPECT_EQ(audio_car_state_read_index, audio_car_state_write_index) << "pending records dropped";
    EXPECT_EQ(audio_car_state_ready, 0);
    EXPECT_EQ(audio_player_car_flags, 0);
    EXPECT_EQ(h().running, 0);
    EXPECT_EQ(h().skid_channel, -1);
    kit_run_ticks(5); // the engine's note fades, then the channels reset
    dos_audio_set_channel_volume(3, 50);
    audio_carstate();
    kit_run_ticks(5);
    EXPECT_EQ(audio_channels[3].volume, 50) << "no second reset while is_in_replay stays";
    is_in_replay = 0;
    audio_carstate();
    EXPECT_EQ(audio_car_state_ready, 1);
}

TEST_F(CarStateFeedTest, CarEventsAndTheCrashSoundWaitForTheFirstRecord)
{
    audio_install_hooks();
    simulation_hooks.audio_play_car_events(0x20, 0);
    EXPECT_EQ(h().oneshot_channel, -1);
    simulation_hooks.crash_sound(0);
    EXPECT_EQ(h().oneshot_channel, -1);
    audio_carstate();
    simulation_hooks.audio_play_car_events(0x10 | 0x20, 0);
    EXPECT_EQ(h().oneshot_channel, 18) << "scrape on 17, then bump on 18";
    EXPECT_EQ(audio_channels[18].volume, 255) << "DOS quirk: volume 0 scales to 255";
    simulation_hooks.crash_sound(0);
    EXPECT_EQ(h().oneshot_channel, 19);
}

TEST_F(CarStateFeedTest, FeedHandsTheRecordToBothEngines)
{
    gameconfig.opponent_number = 1;
    audio_opponent_engine_channel = audio_init_engine(32, &opponent_engine_definition, voice, effects);
    state.opponent.pos_x = 64 * 4000;
    state.opponent.prev_x = 64 * 4000;
    state.player.prev_x = 64 * 1000;
    state.player.rpm = 3000;
    state.opponent.rpm = 6000;
    audio_carstate();
    audio_apply_car_state_sample(record(0), 5);
    EXPECT_EQ(h().target_volume, 127);
    EXPECT_EQ(h().target_pitch, 950);
    const audio_engine_handle& o = audio_timers[audio_opponent_engine_channel];
    EXPECT_EQ(o.target_volume, 64) << "3000 units away";
    EXPECT_EQ(o.target_pitch, 50 * 16 + 6000 / 20);
}

// --- the engines' stop as the device plays it -------------------------------

// Engines like the sample data's: the plain FM patch the driver plays in its
// doubled mode, its released note keeping its voice a tick (release step 34
// of 100) so that the chip's own release is heard before the driver mutes the
// voice. The player's car and, in some cases, an opponent's idle near the
// listener, their engines started by their event bits.
class EngineStopSoundTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        start_driver();
        ASSERT_NE(adlib_stream, nullptr) << "SDL's dummy audio driver";
        audio_allocate_car_state_records();
        gameconfig.opponent_number = 0;
        is_in_replay = 0;
        cameramode = 0;
        audio_add_driver_timer();
    }
    void TearDown() override
    {
        is_in_replay = 0;
        gameconfig.opponent_number = 0;
        AudioTest::TearDown();
    }

    // Both engines (the opponent's when `opponent`) running at `release` (the
    // envelope's release step) for 60 ticks.
    void engines_run(bool opponent, uint16_t release)
    {
        instrument_spec engine;
        engine.feedback = 5;
        engine.modulator = {15, 0, 0, 15, 24, 0, 1, 0, 1, 0, 0, 0};
        engine.carrier = {15, 0, 0, 15, 2, 0, 0, 0, 1, 0, 0, 0};
        engine.envelope_release = release;
        engine.rpm_divisor = 2;
        engine.base_pitch = 42;
        uint8_t* voice = kit_chunk("engvoice", kit_voice_file({{"ENGI", engine}}));
        uint8_t* effects = kit_chunk("engfx", build_sound_file({}));
        audio_player_engine_channel = audio_init_engine(AUDIO_ENGINE_TAG_PLAYER, &player_engine_definition, voice, effects);
        audio_opponent_engine_channel =
            audio_init_engine(AUDIO_ENGINE_TAG_OPPONENT, &opponent_engine_definition, voice, effects);
        gameconfig.opponent_number = opponent ? 1 : 0;
        state.player.event_flags = 1;
        state.opponent.event_flags = 1;
        audio_carstate();
        audio_update_engine_spatial(audio_player_engine_channel, 3000, 100, 0, 0, 100, 0, 0, 5);
        if (opponent) audio_update_engine_spatial(audio_opponent_engine_channel, 5000, 900, 0, 0, 900, 0, 0, 5);
        kit_capture_ticks(60);
    }
};

// Largest change from one sample to the next.
float largest_step(const std::vector<float>& samples)
{
    float step = 0;
    for (size_t i = 1; i < samples.size(); ++i) step = std::max(step, std::fabs(samples[i] - samples[i - 1]));
    return step;
}

// A case's name for gtest: the letters and digits of its description.
template <class Case>
std::string stop_case_name(const ::testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char* c = info.param.what; *c != 0; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

// However the engines stop, by themselves or because the race view stands
// still (a replay reaching its end, Esc, a pause), the device plays them
// fading: their released notes for a tick and the chip's release, no jump of
// half the engines' height from one sample to the next, then silence. A
// change into the replay view resets the channels once the engines have
// faded, the opponent's too when the player's engine went off before.
struct engine_stop {
    const char* what;
    bool opponent;
    void (*stop)();
    bool resets;
    bool player_off_before = false; // the player's note has ended and played out before the stop
};

void PrintTo(const engine_stop& c, std::ostream* os) { *os << c.what; }

class EngineStopTest : public EngineStopSoundTest, public ::testing::WithParamInterface<engine_stop> {};

TEST_P(EngineStopTest, EnginesFadeHoweverTheyStop)
{
    const engine_stop& c = GetParam();
    engines_run(c.opponent, 34);
    if (c.player_off_before) {
        state.player.event_flags = 0;
        audio_carstate();
        kit_capture_ticks(20);
        ASSERT_EQ(audio_engine_note_sounding(audio_player_engine_channel), 0) << "the player's note has ended";
        ASSERT_EQ(audio_engine_note_sounding(audio_opponent_engine_channel), 1) << "the opponent's sounds on";
    }
    std::vector<float> heard = kit_capture_ticks(20);
    const float height = kit_peak(heard);
    ASSERT_GT(height, 0.03f);
    dos_audio_set_channel_volume(3, 50); // a mark the channels' reset puts back
    // The stop is heard once the device has played what was queued before it.
    const size_t stop_at = heard.size() + static_cast<size_t>(SDL_GetAudioStreamQueued(adlib_stream)) / 2;
    c.stop();
    audio_carstate();
    const std::vector<float> after = kit_capture_ticks(30);
    heard.insert(heard.end(), after.begin(), after.end());
    EXPECT_LT(largest_step(heard), height / 2);
    const size_t ms = static_cast<size_t>(kit_capture_rate()) / 1000;
    ASSERT_LT(stop_at + 7 * ms, heard.size());
    EXPECT_GT(kit_peak(std::vector<float>(heard.begin() + static_cast<std::ptrdiff_t>(stop_at + 2 * ms),
                                          heard.begin() + static_cast<std::ptrdiff_t>(stop_at + 7 * ms))),
              height / 2)
        << "the released notes still sound after the stop";
    EXPECT_LT(kit_peak(std::vector<float>(heard.end() - AUDIO_BLOCK_SAMPLES, heard.end())), 0.001f) << "then silence";
    EXPECT_EQ(audio_channels[3].volume, c.resets ? AUDIO_FULL_VOLUME : 50);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, EngineStopTest,
    ::testing::Values(engine_stop{"the engine goes off", false, [] { state.player.event_flags = 0; }, false},
                      engine_stop{"both engines go off", true,
                                  [] { state.player.event_flags = state.opponent.event_flags = 0; }, false},
                      engine_stop{"the replay ends", false, [] { is_in_replay = 1; }, true},
                      engine_stop{"the replay ends, an opponent racing", true, [] { is_in_replay = 1; }, true},
                      engine_stop{"the replay ends, the player's engine gone off and the opponent's on", true,
                                  [] { is_in_replay = 1; }, true, true}),
    stop_case_name<engine_stop>);

// The reset waits for the engines' fade at most 20 ticks (a note whose
// envelope never ends would hold it for ever), and is done at once when the
// race advances again or the engine timer goes.
struct waiting_reset_end {
    const char* what;
    uint32_t ticks; // after the change into the replay view
    void (*then)();
};

void PrintTo(const waiting_reset_end& c, std::ostream* os) { *os << c.what; }

class WaitingResetTest : public EngineStopSoundTest, public ::testing::WithParamInterface<waiting_reset_end> {};

TEST_P(WaitingResetTest, TheResetWaitsForTheFadeAtMostTwentyTicks)
{
    const waiting_reset_end& c = GetParam();
    engines_run(false, 0); // the released note never ends
    dos_audio_set_channel_volume(3, 50);
    is_in_replay = 1;
    audio_carstate();
    kit_run_ticks(c.ticks - 1);
    EXPECT_EQ(audio_channels[3].volume, 50) << "still waiting";
    EXPECT_EQ(audio_engine_note_sounding(audio_player_engine_channel), 1);
    kit_run_ticks(1);
    c.then();
    EXPECT_EQ(audio_channels[3].volume, AUDIO_FULL_VOLUME);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WaitingResetTest,
    ::testing::Values(waiting_reset_end{"the longest wait", AUDIO_CAR_RESET_LONGEST_WAIT, [] {}},
                      waiting_reset_end{"the race advancing", 3, [] { is_in_replay = 0, audio_carstate(); }},
                      waiting_reset_end{"the timer's removal", 3, [] { audio_remove_driver_timer(); }}),
    stop_case_name<waiting_reset_end>);

} // namespace
