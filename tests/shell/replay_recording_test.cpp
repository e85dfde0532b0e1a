// SPDX-License-Identifier: GPL-2.0-or-later
// Recording a race: the frame callback's cadence on the 100 Hz timer at 20 and
// 10 ticks per second and in the replay view at each speed, the controls
// sampled into input bytes (keyboard, mouse, joystick, A and Z), the window's
// one question and its slide with the snapshots, the 1500-second limit, the
// engine-sound ring, and analog steering turned into digital bits.
#include "shell/replay_recording.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstring>
#include <vector>

#include "audio/car_state_feed.h"
#include "kit/shell_input_kit.h"
#include "platform/le_access.h"
#include "render/frame_camera.h"
#include "render/mouse_cursor.h"
#include "runtime/game_timing.h"
#include "shell/race_state.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/game_step.h"
#include "simulation/track_tables.h"

namespace {

// Each entry is made by observe_crash and the list is cleared in SetUp and before each race-limit
// row. An abort is expected to leave exactly {40}, that is type 4 on car 0, so a second report
// would show up as an extra entry.
std::vector<int16_t> crash_codes; // type * 10 + car

// Installed as update_crash_state_observer in SetUp. Folding type and car into one int16_t lets a
// whole run of reports be compared with a single vector equality.
void observe_crash(int16_t type, int16_t car) { crash_codes.push_back(static_cast<int16_t>(type * 10 + car)); }

// The fixture drives the recorder at 20 ticks per second by default and starts the test clock at
// the kit's start time. Snapshots live in a freshly allocated "cvx" area and crash reports are
// captured, so each test sees a race at tick 0 that has not ended.
class RecordingTest : public ShellInputTest {
protected:
    void SetUp() override
    {
        ShellInputTest::SetUp();
        car_state_feed_reset();
        audio_allocate_car_state_records();
        init_trackdata();
        cvxptr = mmgr_alloc_resbytes("cvx", SNAPSHOT_AREA_SIZE);
        crash_codes.clear();
        // Set after the kit's SetUp and cleared in TearDown before the kit's TearDown, so no later
        // test calls into this file's observer.
        update_crash_state_observer = observe_crash;
        use_rate(20);
        reset_race_loop_state();
        // The countdown is kept below its target here.
        // AnEndedCrashStopsRecordingAndEntersTheReplay sets both to 40, together with an end
        // reason, to make the race count as ended.
        state.end_countdown = 0;
        state.end_countdown_target = 1;
        game_replay_mode = 0;
        // Scripted events are stamped with `now`, so it has to start where the kit's virtual clock
        // starts and then move with it in run_ticks and pump_events.
        now = SHELL_KIT_START_MS;
    }
    void TearDown() override
    {
        update_crash_state_observer = nullptr;
        ShellInputTest::TearDown();
    }
    static void use_rate(uint16_t fps)
    {
        // Each cadence row calls this before reset_race_loop_state. The countdown and the release
        // pattern then follow the new rate rather than the previous row's.
        framespersec = fps;
        init_game_state(-3); // the frame-rate settings only
    }
    // Runs n timer ticks of the virtual clock through the timer pump.
    void run_ticks(int n)
    {
        // `now` and the virtual clock are moved by the same amount, so events scripted at `now`
        // keep falling due on the next pump.
        now += TIMER_TICK_MS * static_cast<uint64_t>(n);
        clock_virtual_advance_ms(TIMER_TICK_MS * static_cast<uint64_t>(n));
        sdl3_platform_pump();
    }
    // Pumps the events scripted up to the current time (a millisecond later).
    void pump_events()
    {
        now += 1;
        clock_virtual_advance_ms(1);
        sdl3_platform_pump();
    }
    // The mouse ring hands out button changes one at a time; take them all.
    static void drain_mouse()
    {
        // One call takes one queued change. Taking all the slots leaves mouse_butstate at the last
        // scripted press or release of the row.
        for (int i = 0; i < MOUSE_TRANSITION_SLOTS; ++i) dos_mouse_get_state(&mouse_butstate, &mouse_xpos, &mouse_ypos);
    }
    // Records one tick and returns its input byte.
    static uint8_t record_one()
    {
        // The index is read before the call because the call advances elapsed_time2. The EXPECT
        // then catches a tick that was refused, for example one past the window.
        const uint16_t at = elapsed_time2;
        replay_update_input_tick(0);
        EXPECT_EQ(elapsed_time2, at + 1);
        return replay_input_buffer[at];
    }
    // The test-side copy of the virtual clock in milliseconds.
    uint64_t now = 0;
};

// --- cadence ----------------------------------------------------------------

TEST_F(RecordingTest, DrivingRecordsOneByteEveryFiveTimerTicksAtTwentyAndEveryTenAtTen)
{
    // `recorded` is both the number of bytes written and the number of frame callbacks that ran.
    struct row {
        uint16_t fps;
        int timer_ticks;
        uint16_t recorded;
    };
    // The countdown starts at 1: the first byte at the first timer tick.
    const row rows[] = {{20, 1, 1}, {20, 5, 1}, {20, 6, 2}, {20, 100, 20}, {10, 10, 1}, {10, 11, 2}, {10, 100, 10}};
    for (const row& r : rows) {
        // Example at 20 ticks per second: the countdown runs out at timer ticks 1, 6, 11, and so
        // on. Six timer ticks therefore give 2 bytes and 100 give 20; at 10 ticks per second the
        // run-outs are at 1, 11, 21, and so on.
        use_rate(r.fps);
        reset_race_loop_state();
        // Starting from zero shows that recording moves replay_length in step with elapsed_time2.
        gameconfig.replay_length = 0;
        set_frame_callback();
        run_ticks(r.timer_ticks);
        EXPECT_EQ(elapsed_time2, r.recorded) << r.fps << " tps, " << r.timer_ticks << " timer ticks";
        EXPECT_EQ(gameconfig.replay_length, r.recorded);
        EXPECT_EQ(frame_callback_count, r.recorded);
        // Removed before the next row, so two registrations of frame_callback never run side by
        // side.
        timer_remove_callback(frame_callback);
    }
}

TEST_F(RecordingTest, TheReplayViewReleasesTicksAtNormalHalfAndDoubleSpeed)
{
    // Traces from the rows. At normal speed, 20 timer ticks have run-outs at 1, 6, 11 and 16,
    // which release 4 ticks. At half speed the run-outs at 6 and 16 release, so 5 timer ticks give
    // 0, 6 give 1, and 25 still give 2 because the run-out at 21 is skipped.
    struct row {
        uint16_t fps;
        uint8_t speed;
        int timer_ticks;
        uint16_t released;
    };
    // Half speed: every second run-out of the countdown, so one tick every 10
    // timer ticks at 20 ticks per second; double: two per run-out.
    const row rows[] = {
        {20, 0, 20, 4}, {20, 2, 5, 0},  {20, 2, 6, 1},  {20, 2, 16, 2},  {20, 2, 25, 2},
        {20, 3, 1, 2},  {20, 3, 6, 4},  {20, 3, 20, 8}, {10, 2, 11, 1},  {10, 2, 31, 2},
        {10, 3, 11, 4},
    };
    // Mode 2 releases ticks instead of recording them. A length of 1000 is far above anything a
    // row releases, so reaching the end never stops a row.
    game_replay_mode = 2;
    gameconfig.replay_length = 1000;
    for (const row& r : rows) {
        use_rate(r.fps);
        reset_race_loop_state();
        replay_playback_speed = r.speed;
        set_frame_callback();
        run_ticks(r.timer_ticks);
        EXPECT_EQ(elapsed_time2, r.released) << r.fps << " tps, speed " << int{r.speed} << ", " << r.timer_ticks;
        EXPECT_EQ(gameconfig.replay_length, 1000) << "nothing recorded";
        timer_remove_callback(frame_callback);
    }
}

TEST_F(RecordingTest, NothingIsReleasedWhilePausedAskingOrLeaving)
{
    // Each row sets exactly one blocker: pause, the limit question, or an exit request. The
    // countdown staying at 1 shows that the callback returned before counting down at all.
    struct row {
        const char* what;
        int16_t mode, in_replay, exit_request;
        uint8_t warning;
    };
    const row rows[] = {
        {"paused replay view", 2, 1, 0, 0},
        {"recording-limit question", 0, 0, 0, 1},
        {"exit requested", 0, 0, 1, 0},
        {"exit requested in a replay", 2, 0, 1, 0},
        {"start sequence asking", 1, 0, 0, 1},
    };
    // There is room left in the replay, so a row that releases nothing is held back by its blocker
    // and not by the end of the replay.
    gameconfig.replay_length = 100;
    for (const row& r : rows) {
        reset_race_loop_state();
        game_replay_mode = r.mode;
        is_in_replay = r.in_replay;
        race_exit_request = r.exit_request;
        recording_limit_warning_requested = r.warning;
        set_frame_callback();
        run_ticks(20);
        EXPECT_EQ(elapsed_time2, 0) << r.what;
        EXPECT_EQ(frame_callback_countdown, 1) << r.what;
        EXPECT_EQ(frame_callback_count, 0) << r.what;
        timer_remove_callback(frame_callback);
    }
}

TEST_F(RecordingTest, TheStartSequenceRecordsEmptyBytesWhateverIsHeld)
{
    // Mode 1 writes a zero byte on every run-out, even with Up held. The run-outs at timer ticks 1
    // and 6 give the two zero bytes.
    game_replay_mode = 1;
    scripted_key(now, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
    pump_events();
    set_frame_callback();
    run_ticks(10);
    ASSERT_EQ(elapsed_time2, 2);
    EXPECT_EQ(replay_input_buffer[0], 0);
    EXPECT_EQ(replay_input_buffer[1], 0);
    game_replay_mode = 0;
    run_ticks(5);
    // The next run-out, at timer tick 11, is the first one in driving mode, so it samples Up as
    // bit 0x01.
    ASSERT_EQ(elapsed_time2, 3);
    EXPECT_EQ(replay_input_buffer[2], 0x01) << "driving samples the keys";
}

TEST_F(RecordingTest, AnEndedCrashStopsRecordingAndEntersTheReplay)
{
    // An end reason together with the countdown at its target ends the race. The first run-out
    // then switches to the replay view without writing a byte.
    state.end_reason = 1;
    state.end_countdown = 40;
    state.end_countdown_target = 40;
    set_frame_callback();
    run_ticks(10);
    EXPECT_EQ(is_in_replay, 1);
    EXPECT_EQ(elapsed_time2, 0);
    EXPECT_EQ(frame_callback_count, 0);
}

TEST_F(RecordingTest, RemovingWaitsTenTimerTicksThenStops)
{
    set_frame_callback();
    remove_frame_callback();
    // The wait of ten timer ticks covers the run-outs at ticks 1 and 6. After it, no timer slot
    // holds the callback, so 100 more ticks leave the count at 2.
    EXPECT_EQ(elapsed_time2, 2) << "the callback ran during the wait (timer ticks 1 and 6)";
    for (timer_callback slot : dos_timer.callbacks) EXPECT_NE(slot, frame_callback);
    run_ticks(100);
    EXPECT_EQ(elapsed_time2, 2);
}

TEST_F(RecordingTest, TheReentryGuardKeepsANestedCallOut)
{
    // With the guard set, the nested call changes nothing: not the car-state interval, not the
    // countdown, not the recording. The guard is also left set.
    audio_car_state_interval = 3;
    frame_callback_active = 1;
    frame_callback();
    EXPECT_EQ(audio_car_state_interval, 3);
    EXPECT_EQ(frame_callback_countdown, 1);
    EXPECT_EQ(elapsed_time2, 0);
    EXPECT_EQ(frame_callback_active, 1);

    // With the guard clear, one call runs fully. The interval goes from 3 to 4, one tick is
    // recorded and the guard is cleared again on the way out.
    frame_callback_active = 0;
    frame_callback();
    EXPECT_EQ(audio_car_state_interval, 4);
    EXPECT_EQ(elapsed_time2, 1);
    EXPECT_EQ(frame_callback_active, 0);
}

// --- the end of a replay ------------------------------------------------------

TEST_F(RecordingTest, APlayingReplayReachingItsEndAsksToLeaveOnce)
{
    game_replay_mode = 2;
    gameconfig.replay_length = 3;
    set_frame_callback();
    run_ticks(15); // run-outs at timer ticks 1, 6 and 11 release the three
    EXPECT_EQ(elapsed_time2, 3);
    EXPECT_EQ(is_in_replay, 0);
    EXPECT_EQ(race_exit_request, 0);
    // The run-out at timer tick 16 finds elapsed_time2 equal to the length of 3. It pauses the
    // view and asks to leave, and releases nothing.
    run_ticks(5);
    EXPECT_EQ(elapsed_time2, 3);
    EXPECT_EQ(is_in_replay, 1);
    EXPECT_EQ(race_exit_request, 1);

    // From here race_exit_request stays 1 and keeps every later run-out out. A direct record call
    // adds nothing either, so both counters stay at 3.
    is_in_replay = 0; // later calls change nothing
    run_ticks(20);
    replay_update_input_tick(0);
    EXPECT_EQ(is_in_replay, 0);
    EXPECT_EQ(race_exit_request, 1);
    EXPECT_EQ(elapsed_time2, 3);
    EXPECT_EQ(gameconfig.replay_length, 3);
}

// --- what a byte holds ------------------------------------------------------------

TEST_F(RecordingTest, EmptyOrEndedTicksRecordZeroWithoutSampling)
{
    scripted_key(now, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
    scripted_key(now, SDL_SCANCODE_A, SDL_KMOD_NONE, true);
    pump_events();
    mouse_driving_enabled = 1;
    // Mouse driving is switched on and Up and A are held, so a zero byte can only come from
    // skipping the sampling itself.
    struct row {
        const char* what;
        int16_t empty;
        uint8_t end_reason;
        int16_t exit_request;
    };
    const row rows[] = {
        {"empty", 1, 0, 0},
        {"race ended", 0, 3, 0},
        {"exit requested", 0, 0, 1},
    };
    for (const row& r : rows) {
        state.end_reason = r.end_reason;
        race_exit_request = r.exit_request;
        const uint16_t at = elapsed_time2;
        // The steering history is a ring of 64 entries indexed by tick & 63. The slot is cleared
        // first so that a sample taken by mistake would show as valid.
        input_steering_history_valid[at & 63] = 0;
        replay_update_input_tick(r.empty);
        ASSERT_EQ(elapsed_time2, at + 1) << r.what;
        EXPECT_EQ(replay_input_buffer[at], 0) << r.what;
        EXPECT_EQ(input_steering_history_valid[at & 63], 0) << r.what << ": no analog sample";
    }
}

TEST_F(RecordingTest, KeyboardBytesCarryTheHeldKeysAndTheGearKeys)
{
    // Bit layout traced from the rows: Up 0x01, Down 0x02, Right 0x04, Left 0x08, A and Space
    // 0x10, Z 0x20. For example, A with Z and Up gives 0x10 + 0x20 + 0x01 = 0x31.
    struct row {
        std::vector<SDL_Scancode> keys;
        uint8_t byte;
    };
    const row rows[] = {
        {{}, 0x00},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_LEFT}, 0x09},
        {{SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT}, 0x06},
        {{SDL_SCANCODE_A}, 0x10},
        {{SDL_SCANCODE_Z}, 0x20},
        {{SDL_SCANCODE_A, SDL_SCANCODE_Z, SDL_SCANCODE_UP}, 0x31},
        {{SDL_SCANCODE_SPACE}, 0x10},
    };
    for (const row& r : rows) {
        for (SDL_Scancode k : r.keys) scripted_key(now, k, SDL_KMOD_NONE, true);
        pump_events();
        EXPECT_EQ(record_one(), r.byte) << r.keys.size() << " keys";
        EXPECT_EQ(input_steering_history_valid[(elapsed_time2 - 1) & 63], 0) << "no analog value";
        // Released and pumped so that the next row starts with nothing held.
        for (SDL_Scancode k : r.keys) scripted_key(now, k, SDL_KMOD_NONE, false);
        pump_events();
    }
}

TEST_F(RecordingTest, MouseSteeringAndButtons)
{
    // In mouse mode the byte carries no steering bits. The x position becomes input_steering_value
    // and a valid history entry, and the buttons set 0x02 (left, or both together) or 0x01 (right
    // alone).
    mouse_driving_enabled = 1;
    mouse_minmax_position(1);
    struct row {
        int16_t x;
        bool left, right;
        int8_t steering;
        uint8_t byte;
    };
    // 142 and 178 are the ends of the straight zone; both buttons brake only.
    const row rows[] = {
        {141, false, false, -1, 0x00}, {142, false, false, 0, 0x00}, {160, true, false, 0, 0x02},
        {178, false, true, 0, 0x01},   {179, true, true, 1, 0x02},   {15, false, false, -127, 0x00},
        {305, false, false, 127, 0x00},
    };
    for (const row& r : rows) {
        // Positions are given in 320-wide screen coordinates and converted by the kit to window
        // coordinates before they are scripted.
        const float wx = shell_kit_window_x(r.x), wy = shell_kit_window_y(100);
        scripted_mouse_motion(now, wx, wy);
        scripted_mouse_button(now, SDL_BUTTON_LEFT, r.left, wx, wy);
        scripted_mouse_button(now, SDL_BUTTON_RIGHT, r.right, wx, wy);
        pump_events();
        drain_mouse();
        const uint16_t at = elapsed_time2;
        // The history slot is read at the index taken before recording, because record_one
        // advances elapsed_time2.
        EXPECT_EQ(record_one(), r.byte) << "x " << r.x;
        EXPECT_EQ(input_steering_value, r.steering) << "x " << r.x;
        EXPECT_EQ(input_steering_history[at & 63], r.steering) << "x " << r.x;
        EXPECT_EQ(input_steering_history_valid[at & 63], 1) << "x " << r.x;
    }
    // Z is still read from the keyboard while the mouse steers.
    scripted_key(now, SDL_SCANCODE_Z, SDL_KMOD_NONE, true);
    pump_events();
    EXPECT_EQ(record_one(), 0x20) << "Z with the mouse";
}

TEST(RecordingSteering, MouseAndJoystickValues)
{
    struct row {
        int16_t in;
        int8_t out;
    };
    // Mouse x values from 142 to 178 give 0. One pixel either side gives -1 or 1, and the screen
    // edges 0 and 319 clamp at -127 and 127, as do 15 and 305.
    const row mouse[] = {{141, -1}, {142, 0},   {143, 0},   {177, 0},  {178, 0},
                         {179, 1},  {15, -127}, {305, 127}, {0, -127}, {319, 127}};
    for (const row& r : mouse) EXPECT_EQ(replay_mouse_steering(r.in), r.out) << "mouse x " << r.in;
    // Left of centre the table is read one entry lower: -7 gives -4, 7 gives 8.
    const row stick[] = {{0, 0},    {5, 0},     {6, 4},     {7, 8},     {-6, 0},     {-7, -4},    {-8, -8},
                         {31, 127}, {32, 127},  {33, 127},  {30, 121},  {-31, -121}, {-32, -127}, {-34, -127},
                         {99, 127}, {-99, -127}, {32767, 127}, {-32768, -127}};
    // Extreme axis values clamp: anything from 31 up gives 127 and anything from -32 down gives
    // -127, including the int16_t limits. The asymmetry shows in 30 giving 121 while -31 gives
    // -121.
    for (const row& r : stick) EXPECT_EQ(replay_joystick_steering(r.in), r.out) << "stick " << r.in;
}

class RecordingJoystickTest : public RecordingTest {
protected:
    // A virtual gamepad with two axes and two buttons is attached. After the joystick is enabled
    // and events are pumped, the platform input must have opened it; TearDown detaches it before
    // the base TearDown.
    void SetUp() override
    {
        RecordingTest::SetUp();
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_JOYSTICK));
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = 2;
        desc.nbuttons = 2;
        desc.name = "test stick";
        id = SDL_AttachVirtualJoystick(&desc);
        ASSERT_NE(id, 0u) << SDL_GetError();
        dos_joystick_set_enabled(1);
        pump_events();
        ASSERT_NE(sdl3_input.joystick, nullptr);
        stick = SDL_GetJoystickFromID(id);
    }
    void TearDown() override
    {
        SDL_DetachVirtualJoystick(id);
        RecordingTest::TearDown();
    }
    SDL_JoystickID id = 0;
    SDL_Joystick* stick = nullptr;
};

TEST_F(RecordingJoystickTest, TheStickSteersByItsAxisAndKeepsItsButtons)
{
    struct row {
        int16_t axis;
        bool button0;
        int8_t steering;
        uint8_t byte;
    };
    // A stick pushed hard left also sets the digital left bit, which the byte
    // leaves out: steering comes from the analog value only.
    const row rows[] = {
        {-7168, false, -4, 0x00}, {7168, true, 8, 0x10}, {32767, false, 127, 0x00}, {-32768, false, -127, 0x00},
        {0, true, 0, 0x10},
    };
    // The axis values -7168 and 7168 are 7 × 1024. Their expected steering of -4 and 8 is the same
    // as replay_joystick_steering gives for -7 and 7. Button 0 sets the 0x10 bit, like A.
    for (const row& r : rows) {
        SDL_SetJoystickVirtualAxis(stick, 0, r.axis);
        SDL_SetJoystickVirtualButton(stick, 0, r.button0);
        pump_events();
        const uint16_t at = elapsed_time2;
        EXPECT_EQ(record_one(), r.byte) << r.axis;
        EXPECT_EQ(input_steering_value, r.steering) << r.axis;
        EXPECT_EQ(input_steering_history[at & 63], r.steering) << r.axis;
        EXPECT_EQ(input_steering_history_valid[at & 63], 1) << r.axis;
    }
    // The stick is centred and its button released, so only the keys decide the final byte.
    SDL_SetJoystickVirtualAxis(stick, 0, 0);
    SDL_SetJoystickVirtualButton(stick, 0, false);
    scripted_key(now, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
    scripted_key(now, SDL_SCANCODE_LEFT, SDL_KMOD_NONE, true);
    scripted_key(now, SDL_SCANCODE_A, SDL_KMOD_NONE, true);
    pump_events();
    // Up (0x01) plus A (0x10) gives 0x11. Left would add 0x08, but with a joystick it is left out.
    EXPECT_EQ(record_one(), 0x11) << "keys: accelerate and A kept, the left arrow dropped";
}

// --- the window and the race limit ---------------------------------------------

// Puts an image in every slot of "cvx": slot k at tick k * c, marked k.
void fill_snapshots(uint16_t c)
{
    // Slot k gets tick k × c and mark k. After a slide, each slot's mark shows which image it now
    // holds and its tick shows how far it was shifted back.
    for (uint16_t k = 0; k < SNAPSHOT_SLOTS; ++k) {
        game_state gs{};
        gs.frame = static_cast<uint16_t>(k * c);
        gs.snapshot_valid = 1;
        gs.spare = static_cast<uint8_t>(k);
        gamestate_serialize(gamestate_snapshot_image(k), &gs);
    }
}

// The tick is read back from the serialized image as a little-endian 16-bit word.
uint16_t snapshot_tick(uint16_t k) { return le_read_u16(gamestate_snapshot_image(k) + GS_OFS_FRAME); }
uint8_t snapshot_mark(uint16_t k) { return gamestate_snapshot_image(k)[GS_OFS_SPARE]; }

TEST_F(RecordingTest, TheTwelveThousandthByteAsksThenTheWindowSlides)
{
    struct row {
        uint16_t fps, c;
    };
    // c is the snapshot interval: 600 at 20 ticks per second and 300 at 10, which is 30 seconds at
    // either rate.
    for (const row& r : {row{20, 600}, row{10, 300}}) {
        use_rate(r.fps);
        elapsed_time1 = 0;
        // Only the low byte is expected to change, from 0xAB00 to 0xAB01. The high byte is kept
        // through the question.
        replay_overflow_acknowledged_word = 0xAB00;
        recording_limit_warning_requested = 0;
        // The pattern i % 251 makes shifted contents recognisable. After a slide by c, slot 0 must
        // hold c % 251.
        for (int i = 0; i < REPLAY_WINDOW_TICKS; ++i) replay_input_buffer[i] = static_cast<uint8_t>(i % 251);
        fill_snapshots(r.c);
        elapsed_time2 = gameconfig.replay_length = 11999;
        state.frame = 11990;
        scripted_key(now, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
        pump_events();

        EXPECT_EQ(record_one(), 0x01) << "byte 11999 is recorded";
        // The tick at 12000 only asks. It records nothing and slides nothing, so elapsed_time1 is
        // still 0.
        replay_update_input_tick(0);
        EXPECT_EQ(recording_limit_warning_requested, 1) << "the 12000th byte asks";
        EXPECT_EQ(replay_overflow_acknowledged_word, 0xAB01);
        EXPECT_EQ(elapsed_time2, 12000);
        EXPECT_EQ(gameconfig.replay_length, 12000);
        EXPECT_EQ(elapsed_time1, 0);

        recording_limit_warning_requested = 0; // the player goes on
        // The slide drops c ticks and then records one. At 20 ticks per second, elapsed_time2
        // becomes 12000 - 600 + 1 = 11401, and elapsed_time1 and state.frame move by the same 600.
        replay_update_input_tick(0);
        EXPECT_EQ(elapsed_time1, r.c);
        EXPECT_EQ(elapsed_time2, 12000 - r.c + 1) << "recording continues at 12000 - c";
        EXPECT_EQ(gameconfig.replay_length, 12000 - r.c + 1);
        EXPECT_EQ(state.frame, 11990 - r.c);
        EXPECT_EQ(replay_input_buffer[0], r.c % 251);
        EXPECT_EQ(replay_input_buffer[11998 - r.c], 11998 % 251);
        EXPECT_EQ(replay_input_buffer[11999 - r.c], 0x01);
        EXPECT_EQ(replay_input_buffer[12000 - r.c], 0x01);
        // Each slot takes the next one's image, which is one interval earlier after the shift: (k
        // + 1) × c - c = k × c.
        for (uint16_t k = 0; k + 1 < SNAPSHOT_SLOTS; ++k) {
            EXPECT_EQ(snapshot_mark(k), k + 1) << "slot " << k;
            EXPECT_EQ(snapshot_tick(k), k * r.c) << "slot " << k;
        }
        // The last slot keeps its own image, one interval earlier now.
        EXPECT_EQ(snapshot_mark(19), 19);
        EXPECT_EQ(snapshot_tick(19), 18 * r.c);

        // A later arrival at 12000 slides without asking.
        elapsed_time2 = gameconfig.replay_length = 12000;
        // The acknowledged low byte stays at 01, so this slide is taken without a question and
        // elapsed_time1 reaches 2 × c.
        replay_update_input_tick(0);
        EXPECT_EQ(recording_limit_warning_requested, 0);
        EXPECT_EQ(elapsed_time1, 2 * r.c);
        EXPECT_EQ(elapsed_time2, 12000 - r.c + 1);
        scripted_key(now, SDL_SCANCODE_UP, SDL_KMOD_NONE, false);
        pump_events();
    }
}

TEST_F(RecordingTest, AnAcknowledgedWindowSlidesWithoutAsking)
{
    // Acknowledged from the start, so even an empty tick at 12000 slides at once. At 20 ticks per
    // second that gives 600 dropped and 11401 reached.
    replay_overflow_acknowledged_word = 1; // the opponent-finish run
    elapsed_time2 = gameconfig.replay_length = 12000;
    replay_update_input_tick(1);
    EXPECT_EQ(recording_limit_warning_requested, 0);
    EXPECT_EQ(elapsed_time1, 600);
    EXPECT_EQ(elapsed_time2, 11401);
}

// At 10 ticks per second the window spans 40 intervals and "cvx" 20: after
// any number of slides every slot still holds a state at or before its
// slot's first tick, so seeking anywhere restores a state it can step on from.
TEST_F(RecordingTest, SnapshotsAfterSlidesAtTenTicksStaySeekable)
{
    use_rate(10);
    fill_snapshots(300);
    replay_overflow_acknowledged_word = 1;
    for (int slide = 1; slide <= 10; ++slide) {
        elapsed_time2 = gameconfig.replay_length = 12000;
        state.frame = 11999;
        replay_update_input_tick(1);
        ASSERT_EQ(elapsed_time1, slide * 300);
        // A slot whose tick is at most k × 300 can be used for any seek target inside its own
        // interval.
        for (uint16_t k = 0; k < SNAPSHOT_SLOTS; ++k) EXPECT_LE(snapshot_tick(k), k * 300) << "slide " << slide;
        // Back from the newest tick, and forward from near the start.
        for (uint16_t from : {11999, 100}) {
            for (uint16_t t : {0, 1000, 5600, 5800, 6000, 9000, 11998}) {
                if (from == 100 && t < 5600) continue;
                state.frame = from;
                // Each seek is expected to land on a multiple of 300 at or before the target, with
                // elapsed_time2 set to the restored frame.
                restore_gamestate(t);
                EXPECT_LE(state.frame, t) << "slide " << slide << " from " << from << " seeking " << t;
                EXPECT_EQ(state.frame % 300, 0) << "slide " << slide << " from " << from << " seeking " << t;
                EXPECT_EQ(elapsed_time2, state.frame);
            }
        }
    }
}

TEST_F(RecordingTest, TheRaceLimitAbortsAtFifteenHundredSeconds)
{
    struct row {
        uint16_t fps, e1, e2;
        bool aborted;
    };
    // The limit applies to e1 + e2 against 1500 seconds of ticks: 30000 at 20 ticks per second and
    // 15000 at 10. For example, 18000 + 11999 = 29999 records, while 18000 + 12000 and 29999 + 1
    // both abort.
    const row rows[] = {
        {20, 18000, 11999, false}, {20, 18000, 12000, true}, {20, 29999, 1, true},
        {10, 3000, 11999, false},  {10, 3000, 12000, true},  {10, 14995, 5, true},
    };
    for (const row& r : rows) {
        use_rate(r.fps);
        crash_codes.clear();
        race_exit_request = 0;
        state.end_reason = 0;
        state.player.crash_state = 0;
        // Acknowledged, so a row at 12000 can only stop because of the race limit and never waits
        // on the question.
        replay_overflow_acknowledged_word = 1;
        elapsed_time1 = r.e1;
        elapsed_time2 = gameconfig.replay_length = r.e2;
        replay_update_input_tick(0);
        if (r.aborted) {
            EXPECT_EQ(crash_codes, std::vector<int16_t>{40}) << r.fps << " " << r.e1 << "+" << r.e2;
            EXPECT_EQ(state.end_reason, CRASH_TYPE_ABORT);
            EXPECT_EQ(race_exit_request, 1);
            EXPECT_EQ(elapsed_time2, r.e2) << "nothing recorded";
            EXPECT_EQ(gameconfig.replay_length, r.e2);
        } else {
            EXPECT_TRUE(crash_codes.empty()) << r.fps << " " << r.e1 << "+" << r.e2;
            EXPECT_EQ(race_exit_request, 0);
            EXPECT_EQ(elapsed_time2, r.e2 + 1);
        }
    }
}

TEST_F(RecordingTest, ATickPastTheWindowIsNotWritten)
{
    // Out of reach with 10 or 20 ticks per second; the buffer's neighbours stay.
    replay_overflow_acknowledged_word = 1;
    // The byte just past the window is read first, to show that the refused tick leaves it
    // untouched.
    const uint8_t after = replay_input_buffer[REPLAY_WINDOW_TICKS + 5];
    elapsed_time2 = REPLAY_WINDOW_TICKS + 5;
    replay_update_input_tick(0);
    EXPECT_EQ(elapsed_time2, REPLAY_WINDOW_TICKS + 5);
    EXPECT_EQ(replay_input_buffer[REPLAY_WINDOW_TICKS + 5], after);
}

// --- the engine-sound ring ---------------------------------------------------------

TEST_F(RecordingTest, TheRingHandsOnOneRecordPerTickAndWaitsLongerWhenEmpty)
{
    game_replay_mode = 2;
    // While paused, only the car-state feed part of the callback runs, so the ring indices can be
    // followed one timer tick at a time.
    is_in_replay = 1; // nothing released: only the feed runs
    audio_car_state_write_index = 2;
    set_frame_callback();
    struct step {
        int ticks;
        int16_t write_index;
        int16_t read_index, interval;
    };
    // Traced: a waiting record goes out when the interval reaches 5, at timer tick 5 and again at
    // 10. With none waiting, the interval keeps counting to 12, and the next record leaves on the
    // following tick, at 13.
    const step steps[] = {
        {4, 2, 0, 4},   {1, 2, 1, 0},  {5, 2, 2, 0},  // two records, one every 5 timer ticks
        {12, 2, 2, 12},                               // empty: the interval grows
        {1, 3, 3, 0},                                 // the next goes out with 13
        {5, 3, 3, 5},
    };
    for (const step& s : steps) {
        audio_car_state_write_index = s.write_index;
        run_ticks(s.ticks);
        EXPECT_EQ(audio_car_state_read_index, s.read_index) << "after " << s.ticks;
        EXPECT_EQ(audio_car_state_interval, s.interval) << "after " << s.ticks;
    }
    // The read index wraps after the 40th record.
    audio_car_state_read_index = 39;
    audio_car_state_write_index = 0;
    run_ticks(1);
    EXPECT_EQ(audio_car_state_read_index, 0);
}

// --- analog steering history ----------------------------------------------------

TEST_F(RecordingTest, TheHistoryTurnsIntoSteeringBits)
{
    struct row {
        uint16_t fps;
        int8_t target;
        int16_t steering;
        uint16_t speed;
        uint8_t bits;
    };
    // Step 8 at speed row 0 (20 ticks per second), 4 at row 5, 16 at row 0 at
    // 10; four times the step when the wheel is outside [min(target, -1),
    // max(target, 1)].
    const row rows[] = {
        {20, 0, 0, 0, 0x00},       {20, 20, 20, 0, 0x00},    {20, 20, 0, 0, 0x04},      {20, 8, 0, 0, 0x04},
        {20, 7, 0, 0, 0x00},       {20, -20, 0, 0, 0x08},    {20, -7, 0, 0, 0x00},      {20, 6, 0, 0x5000, 0x04},
        {20, 10, 30, 0, 0x00},     {20, 10, 43, 0, 0x08},    {20, 10, -30, 0, 0x04},    {20, -10, 20, 0, 0x00},
        {20, -10, 22, 0, 0x08},    {20, -50, -10, 0, 0x08},  {20, 1, 2, 0, 0x00},       {10, 15, 0, 0, 0x00},
        {10, 16, 0, 0, 0x04},      {10, -20, 40, 0, 0x00},   {10, -20, 44, 0, 0x08},
    };
    for (const row& r : rows) {
        use_rate(r.fps);
        // State frame 70 maps to history slot 70 & 63 = 6, and replay_input_buffer[70] is the byte
        // that gets changed.
        state.frame = 70; // history slot 6
        state.player.steering = r.steering;
        state.player.speed = r.speed;
        replay_input_buffer[70] = 0x01;
        input_steering_history[6] = r.target;
        input_steering_history_valid[6] = 1;
        // Traces at a step of 8. Target 20 with the wheel at 0 is inside [-1, 20], and 20 - 0 ≥ 8
        // gives Right 0x04. Target 10 with the wheel at 43 is outside [-1, 10], so the step
        // becomes 32, and 43 - 10 = 33 gives Left 0x08.
        replay_apply_analog_steering_history();
        EXPECT_EQ(replay_input_buffer[70], 0x01 | r.bits)
            << r.fps << " tps, target " << int{r.target} << ", wheel " << r.steering << ", speed " << r.speed;
        // The entry is invalidated after use, so the second call adds no bits.
        EXPECT_EQ(input_steering_history_valid[6], 0);
        replay_input_buffer[70] = 0x01;
        replay_apply_analog_steering_history();
        EXPECT_EQ(replay_input_buffer[70], 0x01) << "used once";
    }
}

} // namespace
