// SPDX-License-Identifier: GPL-2.0-or-later
// Keyboard, mouse and joystick: the key translation by table, then the event
// pump fed with real SDL events by the scripted-input hook under the dummy
// video driver (held keys, repeats, host shortcuts, the key ring, focus loss,
// the letterbox border, window close), and a virtual joystick.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/scripted_input.h"
#include "kit/temp_dir.h"
#include "kit/tool_run.h"
#include "platform/clock.h"
#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "platform/platform_hooks.h"
#include "platform/platform_reset.h"
#include "platform/timer_interrupt.h"
#include "platform/video.h"
#include "runtime/fatal.h"
#include "runtime/game_timing.h"

namespace {

// --- translation, pure ------------------------------------------------------

struct translation_row {
    // The SDL scancode pressed, the SDL modifier mask held with it, whether this is a new press
    // (false for an auto-repeat) and the expected code, where 0 means the key gives none.
    SDL_Scancode key;
    uint16_t mods;
    bool fresh;
    uint16_t code;
};

class KeyTranslation : public ::testing::TestWithParam<translation_row> {};

TEST_P(KeyTranslation, GivesTheBiosKeyCode)
{
    const translation_row& r = GetParam();
    EXPECT_EQ(input_translate_key(r.key, r.mods, r.fresh), r.code)
        << SDL_GetScancodeName(r.key) << " mods " << std::hex << r.mods;
}

// Short names for the modifier masks; the tables use the left-hand keys except in rows that name a
// right-hand one.
constexpr uint16_t NONE = SDL_KMOD_NONE, SHIFT = SDL_KMOD_LSHIFT, CAPS = SDL_KMOD_CAPS, CTRL = SDL_KMOD_LCTRL,
                   ALT = SDL_KMOD_LALT, GUI = SDL_KMOD_LGUI;

// Shift and Caps together still give a capital, Ctrl wins over Shift even on a repeat, Ctrl with
// Alt gives Alt's scan-code form (0x1E00 for A), and Ctrl-M gives 0x3200 rather than 0x0D.
INSTANTIATE_TEST_SUITE_P(Letters, KeyTranslation,
                         ::testing::Values(translation_row{SDL_SCANCODE_A, NONE, true, 0x61},
                                           translation_row{SDL_SCANCODE_A, CAPS, true, 0x41},
                                           translation_row{SDL_SCANCODE_A, SHIFT, true, 0x41},
                                           translation_row{SDL_SCANCODE_A, SHIFT | CAPS, true, 0x41},
                                           translation_row{SDL_SCANCODE_A, SDL_KMOD_RCTRL, true, 0x01},
                                           translation_row{SDL_SCANCODE_A, CTRL | SHIFT, false, 0x01},
                                           translation_row{SDL_SCANCODE_A, ALT | CTRL, true, 0x1E00},
                                           translation_row{SDL_SCANCODE_Z, CTRL, true, 0x1A},
                                           translation_row{SDL_SCANCODE_M, CTRL, true, 0x3200},
                                           translation_row{SDL_SCANCODE_P, SDL_KMOD_RALT, true, 0x1900}));

// The keypad digits act as the cursor keys whatever Shift says: keypad 8 gives the same 0x4800 as
// Up. Keypad Enter, minus and plus give their characters even with Ctrl or Shift, while shifted
// keypad multiply and keypad divide give no code.
INSTANTIATE_TEST_SUITE_P(Keypad, KeyTranslation,
                         ::testing::Values(translation_row{SDL_SCANCODE_KP_8, NONE, true, 0x4800},
                                           translation_row{SDL_SCANCODE_UP, NONE, true, 0x4800},
                                           translation_row{SDL_SCANCODE_KP_8, SHIFT, true, 0x4800},
                                           translation_row{SDL_SCANCODE_KP_5, ALT, true, 0x4C00},
                                           translation_row{SDL_SCANCODE_KP_0, NONE, true, 0x5200},
                                           translation_row{SDL_SCANCODE_KP_PERIOD, CTRL, true, 0x5300},
                                           translation_row{SDL_SCANCODE_KP_ENTER, NONE, true, 0x0D},
                                           translation_row{SDL_SCANCODE_KP_MINUS, CTRL, true, 0x2D},
                                           translation_row{SDL_SCANCODE_KP_PLUS, SHIFT, true, 0x2B},
                                           translation_row{SDL_SCANCODE_KP_MULTIPLY, NONE, true, 0x2A},
                                           translation_row{SDL_SCANCODE_KP_MULTIPLY, SHIFT, true, 0},
                                           translation_row{SDL_SCANCODE_KP_DIVIDE, NONE, true, 0}));

// F11 gives a code only on a new press without Ctrl or GUI, and Shift leaves it unchanged.
// Shift-F12 gives 0x8800 but Alt-F12 gives nothing, and Caps shifts F1 just as Shift does. A
// repeat of F10 still gives its code.
INSTANTIATE_TEST_SUITE_P(FunctionKeys, KeyTranslation,
                         ::testing::Values(translation_row{SDL_SCANCODE_F1, NONE, true, 0x3B00},
                                           translation_row{SDL_SCANCODE_F1, SHIFT, true, 0x5400},
                                           translation_row{SDL_SCANCODE_F1, CAPS, true, 0x5400},
                                           translation_row{SDL_SCANCODE_F1, CTRL, true, 0x5E00},
                                           translation_row{SDL_SCANCODE_F1, ALT, true, 0x7800},
                                           translation_row{SDL_SCANCODE_F9, ALT, true, 0x8000},
                                           translation_row{SDL_SCANCODE_F10, ALT, true, 0x8100},
                                           translation_row{SDL_SCANCODE_F10, SHIFT, true, 0x5D00},
                                           translation_row{SDL_SCANCODE_F10, NONE, false, 0x4400},
                                           translation_row{SDL_SCANCODE_F11, NONE, true, 0x8500},
                                           translation_row{SDL_SCANCODE_F11, SHIFT, true, 0x8500},
                                           translation_row{SDL_SCANCODE_F11, NONE, false, 0},
                                           translation_row{SDL_SCANCODE_F11, CTRL, true, 0},
                                           translation_row{SDL_SCANCODE_F11, GUI, true, 0},
                                           translation_row{SDL_SCANCODE_F12, NONE, true, 0x8600},
                                           translation_row{SDL_SCANCODE_F12, SHIFT, true, 0x8800},
                                           translation_row{SDL_SCANCODE_F12, ALT, true, 0}));

// Caps turns Tab into 0x0F00 but Ctrl leaves it 0x09. Ctrl-2 gives nothing while Ctrl-6 gives
// 0x1E, and Ctrl-Backspace gives 0x7F. The modifier and lock keys themselves, and the extra
// backslash key, give no code.
INSTANTIATE_TEST_SUITE_P(OtherKeys, KeyTranslation,
                         ::testing::Values(translation_row{SDL_SCANCODE_TAB, NONE, true, 0x09},
                                           translation_row{SDL_SCANCODE_TAB, CAPS, true, 0x0F00},
                                           translation_row{SDL_SCANCODE_TAB, CTRL, true, 0x09},
                                           translation_row{SDL_SCANCODE_2, CTRL, true, 0},
                                           translation_row{SDL_SCANCODE_2, SHIFT, true, 0x40},
                                           translation_row{SDL_SCANCODE_6, CTRL, true, 0x1E},
                                           translation_row{SDL_SCANCODE_BACKSPACE, CTRL, true, 0x7F},
                                           translation_row{SDL_SCANCODE_APOSTROPHE, CTRL, true, 0x2C},
                                           translation_row{SDL_SCANCODE_SEMICOLON, ALT, true, 0x3A},
                                           translation_row{SDL_SCANCODE_ESCAPE, ALT, true, 0x1B},
                                           translation_row{SDL_SCANCODE_SPACE, CTRL, true, 0x20},
                                           translation_row{SDL_SCANCODE_HOME, ALT, true, 0x4700},
                                           translation_row{SDL_SCANCODE_DELETE, SHIFT, true, 0x5300},
                                           translation_row{SDL_SCANCODE_LCTRL, NONE, true, 0},
                                           translation_row{SDL_SCANCODE_RCTRL, NONE, true, 0},
                                           translation_row{SDL_SCANCODE_CAPSLOCK, NONE, true, 0},
                                           translation_row{SDL_SCANCODE_NONUSBACKSLASH, NONE, true, 0},
                                           translation_row{SDL_SCANCODE_LGUI, NONE, true, 0}));

// Right Ctrl and right Alt share 29 and 56 with the main keys, but left Ctrl, the extra backslash
// key, keypad divide, the unknown scancode and 511 (a scancode with no key) give 0.
TEST(PcScanCode, KeypadKeysAndRightModifiersShareTheMainKeysCodes)
{
    struct row {
        SDL_Scancode key;
        uint16_t pc;
    };
    const std::vector<row> rows = {
        {SDL_SCANCODE_ESCAPE, 1},      {SDL_SCANCODE_F11, 87},      {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_KP_ENTER, 28},   {SDL_SCANCODE_KP_7, 71},     {SDL_SCANCODE_KP_5, 76},
        {SDL_SCANCODE_KP_3, 81},       {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_RCTRL, 29},
        {SDL_SCANCODE_RALT, 56},       {SDL_SCANCODE_LCTRL, 0},     {SDL_SCANCODE_NONUSBACKSLASH, 0},
        {SDL_SCANCODE_KP_DIVIDE, 0},   {SDL_SCANCODE_UNKNOWN, 0},   {static_cast<SDL_Scancode>(511), 0},
    };
    for (const row& r : rows) EXPECT_EQ(input_pc_scan_code(r.key), r.pc) << SDL_GetScancodeName(r.key);
}

// The rows read as up 0x01, down 0x02, right 0x04 and left 0x08, with the two buttons at 0x10 and
// 0x20. An axis counts from 0x4000 upward and below -0x4000. Axis and hat bits are OR-ed together,
// so a stick pushed left with the hat also left gives 0x08 once; with both buttons that makes
// 0x38.
TEST(JoystickFlags, AxesAndHatGiveTheReplayDirectionBits)
{
    struct row {
        int16_t x, y;
        uint8_t hat;
        bool b0, b1;
        uint8_t flags;
    };
    const std::vector<row> rows = {
        {0, 0, SDL_HAT_CENTERED, false, false, 0},
        {-32768, -32768, SDL_HAT_CENTERED, false, false, 0x09}, // fully up-left
        {32767, 32767, SDL_HAT_CENTERED, false, false, 0x06},
        {0x4000, 0x4000, SDL_HAT_CENTERED, false, false, 0x06},    // from 0x4000 up
        {-0x4000, -0x4000, SDL_HAT_CENTERED, false, false, 0},     // not below -0x4000
        {-0x4001, -0x4001, SDL_HAT_CENTERED, false, false, 0x09},
        {0, 0, SDL_HAT_RIGHTUP, false, false, 0x05},
        {0, 0, SDL_HAT_LEFTDOWN, false, false, 0x0A},
        {-32768, 0, SDL_HAT_LEFT, true, true, 0x38},
    };
    for (const row& r : rows)
        EXPECT_EQ(input_joy_flags(r.x, r.y, r.hat, r.b0, r.b1), r.flags) << r.x << "," << r.y << " hat " << int(r.hat);
}

// --- the event pump with scripted events ------------------------------------

constexpr uint64_t START_MS = 1000;

// Each case gets its own temporary folder, a virtual clock starting at START_MS, a mode 13h
// window, scripted input in place of real devices and an initialised key ring.
class InputTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("MOLTAVEX_VSYNC", "0", 1);
        // The virtual clock is set before the window and the script, so every time they read comes
        // from it.
        clock_use_virtual(START_MS);
        dos_video_set_mode_13h();
        scripted_input_start();
        kb_init_interrupt();
        sdl3_platform_pump(); // the new window's own events
    }
    void TearDown() override
    {
        // Tear-down runs in the reverse order of set-up and puts the real clock back last, so the
        // shutdown still sees the virtual one.
        sdl3_platform_shutdown();
        platform_reset();
        clock_use_platform();
        TempDirTest::TearDown();
    }
    // Moves the virtual clock to the given time and pumps once.
    static void pump_at(uint64_t ms)
    {
        // The clock counts nanoseconds: 1005 ms becomes 1,005,000,000.
        clock_virtual_set_ns(ms * 1000000);
        sdl3_platform_pump();
    }
    // A read of 0 marks an empty ring, so the loop stops there; a code of 0 could never be
    // collected.
    static std::vector<uint16_t> drain_keys()
    {
        std::vector<uint16_t> codes;
        while (uint16_t code = kb_read_char()) codes.push_back(code);
        return codes;
    }
};

using codes = std::vector<uint16_t>;

// A press and two repeats, all queued before a single pump, give three equal codes. Key state 30
// (A) is 1 while the key is held and 0 after the release. Each row starts 10 ms later, so its
// events come after the row before.
TEST_F(InputTest, AHeldLetterGivesOneCodePerAutoRepeat)
{
    struct row {
        SDL_Keymod mods;
        uint16_t code;
    };
    uint64_t t = START_MS + 10;
    for (const row& r : std::vector<row>{{SDL_KMOD_NONE, 0x61}, {SDL_KMOD_CAPS, 0x41}, {SDL_KMOD_LCTRL, 0x01}}) {
        scripted_key(t, SDL_SCANCODE_A, r.mods, true);
        scripted_key(t + 1, SDL_SCANCODE_A, r.mods, true, true);
        scripted_key(t + 2, SDL_SCANCODE_A, r.mods, true, true);
        pump_at(t + 2);
        EXPECT_EQ(kb_get_key_state(30), 1);
        scripted_key(t + 3, SDL_SCANCODE_A, r.mods, false);
        pump_at(t + 3);
        EXPECT_EQ(drain_keys(), codes(3, r.code)) << std::hex << r.code;
        EXPECT_EQ(kb_get_key_state(30), 0);
        t += 10;
    }
}

// Keypad 8 and Up both drive key state 72. Letting go of one while the other is held leaves the
// state at 1, and only the last release clears it.
TEST_F(InputTest, KeypadEightIsHeldAsTheUpKey)
{
    scripted_key(START_MS + 1, SDL_SCANCODE_KP_8, SDL_KMOD_NONE, true);
    pump_at(START_MS + 1);
    EXPECT_EQ(kb_get_key_state(72), 1);
    EXPECT_EQ(drain_keys(), codes{0x4800});
    scripted_key(START_MS + 2, SDL_SCANCODE_UP, SDL_KMOD_NONE, true);
    scripted_key(START_MS + 3, SDL_SCANCODE_KP_8, SDL_KMOD_NONE, false);
    pump_at(START_MS + 3);
    EXPECT_EQ(kb_get_key_state(72), 1);
    scripted_key(START_MS + 4, SDL_SCANCODE_UP, SDL_KMOD_NONE, false);
    pump_at(START_MS + 4);
    EXPECT_EQ(kb_get_key_state(72), 0);
    // Index 0 and indices past the keys, up to 0xFFFF, read 0 rather than anything out of range.
    for (uint16_t outside : {0, 89, 95, 0xFFFF}) EXPECT_EQ(kb_get_key_state(outside), 0) << outside;
}

TEST_F(InputTest, AltEnterTogglesFullscreenOnceAndNeverReachesTheGame)
{
    // Return and keypad Enter alike; each toggles once however long it is held.
    struct row {
        SDL_Scancode key;
        bool fullscreen_after;
    };
    uint64_t t = START_MS;
    // The rows alternate, so Return switches to fullscreen and keypad Enter switches back; each
    // toggle is checked against the state the row before left.
    for (const row& r : std::vector<row>{{SDL_SCANCODE_RETURN, true}, {SDL_SCANCODE_KP_ENTER, false}}) {
        const char* name = SDL_GetScancodeName(r.key);
        scripted_key(t + 1, SDL_SCANCODE_LALT, SDL_KMOD_LALT, true);
        scripted_key(t + 2, r.key, SDL_KMOD_LALT, true);
        scripted_key(t + 3, r.key, SDL_KMOD_LALT, true, true);
        scripted_key(t + 4, SDL_SCANCODE_LALT, SDL_KMOD_NONE, false);
        scripted_key(t + 5, r.key, SDL_KMOD_NONE, true, true); // still held, Alt gone
        pump_at(t + 5);
        // Waits until the fullscreen change has taken effect, so the flags read afterwards are
        // current.
        SDL_SyncWindow(sdl3_video_window());
        EXPECT_EQ((SDL_GetWindowFlags(sdl3_video_window()) & SDL_WINDOW_FULLSCREEN) != 0, r.fullscreen_after) << name;
        // Neither the Alt-Enter press nor its repeats, even the one after Alt is let go, reach key
        // state 28 or the ring.
        EXPECT_EQ(kb_get_key_state(28), 0) << name;
        EXPECT_EQ(drain_keys(), codes{}) << name;

        // After a release, a plain press of the same key acts as Enter again.
        scripted_key(t + 6, r.key, SDL_KMOD_NONE, false);
        scripted_key(t + 7, r.key, SDL_KMOD_NONE, true);
        pump_at(t + 7);
        EXPECT_EQ(kb_get_key_state(28), 1) << name;
        EXPECT_EQ(drain_keys(), codes{0x0D}) << name;
        scripted_key(t + 8, r.key, SDL_KMOD_NONE, false);
        pump_at(t + 8);
        t += 10;
    }
}

TEST_F(InputTest, HeldF11GivesOneCodeNotARepeatStream)
{
    scripted_key(START_MS + 1, SDL_SCANCODE_F11, SDL_KMOD_NONE, true);
    // Four repeats and then a Ctrl-F11 press follow the first press; per the translation table
    // none of them gives a code, so only 0x8500 is queued.
    for (uint64_t i = 2; i < 6; i++) scripted_key(START_MS + i, SDL_SCANCODE_F11, SDL_KMOD_NONE, true, true);
    scripted_key(START_MS + 6, SDL_SCANCODE_F11, SDL_KMOD_NONE, false);
    scripted_key(START_MS + 7, SDL_SCANCODE_F11, SDL_KMOD_LCTRL, true);
    pump_at(START_MS + 7);
    EXPECT_EQ(drain_keys(), codes{0x8500});
}

int music_answer = 0;
int music_toggles = 0;
// Counts every call to the music hook and answers with music_answer, where 0 means there is
// nothing to toggle.
int toggle_music()
{
    music_toggles++;
    return music_answer;
}

// With an answer of 0 the key passes to the game as 0x5D00 and holds F10's state 68. With an
// answer of 1 the press is used up: it gives no code and no held state. The count of 2 is one call
// for each press; the repeat makes no call.
TEST_F(InputTest, ShiftF10IsTheMusicToggleOnlyWhenThereIsMusicToToggle)
{
    platform_hooks.music_toggle = toggle_music;
    music_answer = 0;
    scripted_key(START_MS + 1, SDL_SCANCODE_F10, SDL_KMOD_LSHIFT, true);
    pump_at(START_MS + 1);
    EXPECT_EQ(drain_keys(), codes{0x5D00});
    EXPECT_EQ(kb_get_key_state(68), 1);

    music_answer = 1;
    scripted_key(START_MS + 2, SDL_SCANCODE_F10, SDL_KMOD_LSHIFT, false);
    scripted_key(START_MS + 3, SDL_SCANCODE_F10, SDL_KMOD_LSHIFT, true);
    scripted_key(START_MS + 4, SDL_SCANCODE_F10, SDL_KMOD_LSHIFT, true, true);
    pump_at(START_MS + 4);
    EXPECT_EQ(drain_keys(), codes{});
    EXPECT_EQ(kb_get_key_state(68), 0);
    EXPECT_EQ(music_toggles, 2);
}

TEST_F(InputTest, CtrlF12SavesAScreenshotAndGivesNoCode)
{
    // The press and its repeat save one file only: SHOT0001.PNG exists, SHOT0002.PNG does not, and
    // F12's key state 88 is never set.
    scripted_key(START_MS + 1, SDL_SCANCODE_F12, SDL_KMOD_RCTRL, true);
    scripted_key(START_MS + 2, SDL_SCANCODE_F12, SDL_KMOD_RCTRL, true, true);
    pump_at(START_MS + 2);
    EXPECT_TRUE(exists("SHOT0001.PNG"));
    EXPECT_FALSE(exists("SHOT0002.PNG"));
    EXPECT_EQ(drain_keys(), codes{});
    EXPECT_EQ(kb_get_key_state(88), 0);
}

TEST_F(InputTest, The65thCodeDropsTheOldest)
{
    const SDL_Scancode digits[] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5};
    codes expected;
    // KEY_BUFFER_SIZE + 1 taps cycle through the digits 1 to 5. The first tap's '1' is dropped, so
    // the ring starts with '2' and expected holds taps 1 onward.
    for (int i = 0; i < KEY_BUFFER_SIZE + 1; i++) {
        scripted_key_tap(START_MS + 1, digits[i % 5]);
        if (i > 0) expected.push_back(static_cast<uint16_t>('1' + i % 5));
    }
    pump_at(START_MS + 2);
    EXPECT_EQ(kb_checking(), '2');
    EXPECT_EQ(drain_keys(), expected);
}

// Three taps queue three 'q'. kb_checking only peeks, so two calls give the same code, and the
// readchar callback takes one. Two 'q' are still queued when kb_check runs, yet from then on both
// reads find nothing.
TEST_F(InputTest, KeyReadsPeekTakeAndEmpty)
{
    for (uint64_t i = 0; i < 3; i++) scripted_key_tap(START_MS + 1, SDL_SCANCODE_Q);
    pump_at(START_MS + 2);
    EXPECT_EQ(kb_checking(), 'q');
    EXPECT_EQ(kb_checking(), 'q');
    EXPECT_EQ(kb_call_readchar_callback(), 'q');
    EXPECT_EQ(kb_check(), 0);
    EXPECT_EQ(kb_read_char(), 0);
    EXPECT_EQ(kb_checking(), 0);
}

// The key whose code the last read took acts once: held on, it reads as not
// held, its repeats give nothing (those already queued go, up to a new press
// of it: that press and its own repeats stay) and other keys' codes stay; let
// go and pressed again, it acts anew, also when it was let go and pressed
// again before the read. A last read that found nothing holds off no key (a
// key held to drive stays held).
TEST_F(InputTest, TheKeyTakenLastActsOnceUntilItIsLetGo)
{
    const uint16_t enter = 0x0D, w = 'w';
    struct row {
        const char* what;
        bool pressed_again_first; // let go and pressed again before the read (one pump)
        bool read_empty_first;    // a read that found nothing comes between
        bool pressed_again;       // let go and pressed again before the hold-off
        int held;                 // kb_get_key_state(28) after the hold-off
        codes left;               // the codes then, with one more repeat
    };
    // For "held on" the pump leaves Enter repeat, w, Enter repeat, Enter repeat, w. The hold-off
    // drops the three repeats and the later repeat gives nothing, which leaves {w, w}. In the last
    // row the key was let go and pressed again after the code the read took, so nothing is held
    // off and every code stays.
    const row rows[] = {
        {"held on", false, false, false, 0, codes{w, w}},
        {"a read found nothing", false, true, false, 1, codes{enter, w, enter, enter, w, enter}},
        {"let go and pressed again", false, false, true, 1, codes{w, enter, enter, w, enter}},
        {"let go and pressed again before the read", true, false, false, 1,
         codes{enter, enter, w, enter, enter, w, enter}},
    };
    uint64_t t = START_MS + 10;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The press and, in the last row, its release and second press all share time t, so one
        // pump queues them together.
        scripted_key(t, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, true);
        if (r.pressed_again_first) {
            scripted_key(t, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, false);
            scripted_key(t, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, true);
        }
        pump_at(t);
        EXPECT_EQ(kb_read_char(), enter);
        if (r.read_empty_first) {
            EXPECT_EQ(kb_read_char(), 0);
        }
        // A repeat, W, a repeat (or Enter let go and pressed again), a
        // repeat, W.
        scripted_key(t + 1, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, true, true);
        scripted_key_tap(t + 2, SDL_SCANCODE_W);
        if (r.pressed_again) {
            scripted_key(t + 3, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, false);
            scripted_key(t + 4, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, true);
        } else {
            scripted_key(t + 4, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, true, true);
        }
        scripted_key(t + 5, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, true, true);
        scripted_key_tap(t + 5, SDL_SCANCODE_W);
        pump_at(t + 6);
        // Acts on the key whose code the last kb_read_char took, here Enter; the rows show which
        // queued codes it drops.
        kb_consume_last_key();
        EXPECT_EQ(kb_get_key_state(28), r.held);
        scripted_key(t + 7, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, true, true);
        pump_at(t + 7);
        EXPECT_EQ(drain_keys(), r.left);
        // Let go and pressed again, it acts.
        scripted_key(t + 8, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, false);
        scripted_key_tap(t + 9, SDL_SCANCODE_RETURN);
        pump_at(t + 9);
        EXPECT_EQ(drain_keys(), codes{enter});
        // Each row gets a 20 ms slot, well beyond the t + 9 it uses, so rows do not overlap.
        t += 20;
    }
}

// Dropping the held-off key's queued repeats moves the codes behind them up
// the ring, and each keeps whether its key was let go since it was queued:
// behind Enter's repeat, W tapped and pressed again. Its first code read and
// held off, W (pressed anew since) still reads as held; its second code read
// and held off, W is held off and its repeats give nothing.
TEST_F(InputTest, CodesMovedUpTheRingKeepWhetherTheirKeyWasLetGo)
{
    const uint64_t t = START_MS + 10;
    scripted_key(t, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, true);
    scripted_key(t + 1, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, true, true);
    scripted_key_tap(t + 2, SDL_SCANCODE_W);
    scripted_key(t + 4, SDL_SCANCODE_W, SDL_KMOD_NONE, true);
    pump_at(t + 4);
    EXPECT_EQ(kb_read_char(), 0x0D);
    // Drops Enter's queued repeat, which moves both W codes up the ring; the first W code was
    // queued before W's release and second press.
    kb_consume_last_key();

    EXPECT_EQ(kb_read_char(), 'w');
    kb_consume_last_key();
    EXPECT_EQ(kb_get_key_state(17), 1) << "W's new press held off with its first code, let go since";
    EXPECT_EQ(kb_read_char(), 'w');
    kb_consume_last_key();
    EXPECT_EQ(kb_get_key_state(17), 0) << "W not held off with its second code, held since";
    scripted_key(t + 5, SDL_SCANCODE_W, SDL_KMOD_NONE, true, true);
    pump_at(t + 5);
    EXPECT_EQ(drain_keys(), codes{});
}

uint16_t parsed_key = 0;
// Records each code the parser sees and returns 0 for 'q', which stands for a key the parser has
// used up.
uint16_t hot_key_eats_q(uint16_t code)
{
    parsed_key = code;
    return code == 'q' ? 0 : code;
}

TEST_F(InputTest, GetCharPassesEveryKeyThroughTheHotKeyParser)
{
    platform_hooks.parse_key = hot_key_eats_q;
    scripted_key_tap(START_MS + 1, SDL_SCANCODE_Q);
    scripted_key_tap(START_MS + 1, SDL_SCANCODE_W);
    pump_at(START_MS + 2);
    // The 'q' goes through the parser and comes back as 0; the 'w' after it passes unchanged.
    EXPECT_EQ(dos_kb_get_char(), 0);
    EXPECT_EQ(parsed_key, 'q');
    EXPECT_EQ(dos_kb_get_char(), 'w');
}

TEST_F(InputTest, LosingFocusReleasesHeldKeysAndDropsQueuedInput)
{
    scripted_key(START_MS + 1, SDL_SCANCODE_LEFT, SDL_KMOD_NONE, true);
    // The click is at window 480,360, inside the picture, so the button press counts as a mouse
    // transition.
    scripted_mouse_button(START_MS + 1, SDL_BUTTON_LEFT, true, 480, 360);
    pump_at(START_MS + 1);
    EXPECT_EQ(kb_get_key_state(75), 1);
    scripted_window_event(START_MS + 2, SDL_EVENT_WINDOW_FOCUS_LOST);
    pump_at(START_MS + 2);
    EXPECT_EQ(kb_get_key_state(75), 0);
    EXPECT_EQ(kb_read_char(), 0);
    // Preset to 9 so a returned 0 shows the button state was written.
    uint16_t buttons = 9;
    int16_t x = 0, y = 0;
    dos_mouse_get_state(&buttons, &x, &y);
    EXPECT_EQ(buttons, 0);
}

TEST_F(InputTest, ClicksInTheLetterboxBorderAreClampedToTheMouseRange)
{
    // A 1200 by 720 window shows the 960-pixel-wide picture between 120-pixel bars.
    ASSERT_TRUE(SDL_SetWindowSize(sdl3_video_window(), 1200, 720)); // bars of 120 pixels left and right
    SDL_SyncWindow(sdl3_video_window());
    // With a window the driver is reported present, with three buttons.
    EXPECT_EQ(dos_mouse_init(320, 200), MOUSE_DRIVER_PRESENT);
    EXPECT_EQ(dos_mouse_get_button_count(), 3);
    struct row {
        int16_t min_x, min_y, max_x, max_y;
        float wx, wy;
        uint8_t button;
        uint16_t buttons;
        int16_t x, y;
    };
    // In the last row 603 minus the 120-pixel bar is 483, which over 3 window pixels gives x 161;
    // 363 over 3.6 window pixels per game line gives 100.8, taken as 100. In the left bar, x 30
    // clamps to min_x. A max_x of 400 is held to 319.
    const std::vector<row> rows = {
        {0, 0, 319, 199, 30, 360, SDL_BUTTON_LEFT, MOUSE_BUTTON_LEFT, 0, 100},            // left border
        {0, 0, 319, 199, 1190, 719, SDL_BUTTON_RIGHT, MOUSE_BUTTON_RIGHT, 319, 199},      // right border, bottom
        {10, 20, 400, 150, 30, 0, SDL_BUTTON_MIDDLE, MOUSE_BUTTON_MIDDLE, 10, 20},        // maxima limited to 319
        {10, 20, 400, 150, 1199, 719, SDL_BUTTON_MIDDLE, MOUSE_BUTTON_MIDDLE, 319, 150},
        {0, 0, 319, 199, 603, 363, SDL_BUTTON_LEFT, MOUSE_BUTTON_LEFT, 161, 100},         // 3 window pixels a pixel
    };
    uint64_t t = START_MS + 1;
    for (const row& r : rows) {
        dos_mouse_set_minmax(r.min_x, r.min_y, r.max_x, r.max_y);
        scripted_mouse_button(t, r.button, true, r.wx, r.wy);
        // The press and the release both go in one pump, so the first read gives the press with
        // its position and the second gives the release.
        scripted_mouse_button(t, r.button, false, r.wx, r.wy);
        pump_at(t++);
        uint16_t buttons = 0;
        int16_t x = -1, y = -1;
        dos_mouse_get_state(&buttons, &x, &y);
        EXPECT_EQ(buttons, r.buttons) << r.wx << "," << r.wy;
        EXPECT_EQ(x, r.x) << r.wx << "," << r.wy;
        EXPECT_EQ(y, r.y) << r.wx << "," << r.wy;
        dos_mouse_get_state(&buttons, &x, &y);
        EXPECT_EQ(buttons, 0) << "the release";
    }
}

TEST_F(InputTest, MouseTransitionsKeepTheNewest64)
{
    dos_mouse_init(320, 200);
    // MOUSE_TRANSITION_SLOTS / 2 + 1 clicks make MOUSE_TRANSITION_SLOTS + 2 transitions, two more
    // than fit. Click i sits at window x 3i, which reads as game x i.
    for (int i = 0; i < MOUSE_TRANSITION_SLOTS / 2 + 1; i++) {
        const float x = static_cast<float>(i * 3);
        scripted_mouse_button(START_MS + 1, SDL_BUTTON_LEFT, true, x, 0);
        scripted_mouse_button(START_MS + 1, SDL_BUTTON_LEFT, false, x, 0);
    }
    scripted_mouse_button(START_MS + 1, 4, true, 0, 0); // an unknown button: no transition
    scripted_mouse_motion(START_MS + 1, 300, 150);
    pump_at(START_MS + 1);
    uint16_t buttons = 0;
    int16_t x = 0, y = 0;
    dos_mouse_get_state(&buttons, &x, &y);
    EXPECT_EQ(buttons, MOUSE_BUTTON_LEFT);
    EXPECT_EQ(x, 1) << "the first click's two transitions were dropped";
    // Reads the rest of the stored transitions; the last is the release of the final click, whose
    // x reads 32.
    for (int i = 1; i < MOUSE_TRANSITION_SLOTS; i++) dos_mouse_get_state(&buttons, &x, &y);
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(x, 32);
    dos_mouse_get_state(&buttons, &x, &y);
    // 300 window pixels over 3 give x 100.
    EXPECT_EQ(x, 100) << "no transition left: the current position";
    EXPECT_EQ(y, 41) << "50 logical lines are 41.7 game lines";
}

TEST_F(InputTest, ScriptedKeysArriveOnlyWhenTheVirtualClockReachesThem)
{
    dos_timer_setup_interrupt();
    scripted_key_tap(START_MS + 300, SDL_SCANCODE_K);
    // The first wait ends with no key before the clock reaches the tap at START_MS + 300. The
    // second ends on the tap, with the clock less than 10 ms past it, so waiting moves the virtual
    // clock on to the scripted event.
    EXPECT_EQ(timer_read_key_with_timeout(20), 0);
    EXPECT_EQ(timer_read_key_with_timeout(20), 'k');
    EXPECT_GE(clock_milliseconds(), START_MS + 300);
    EXPECT_LT(clock_milliseconds(), START_MS + 310);
}

// The handler writes a marker to standard error, so the death test's pattern can tell that it ran.
void say_handler_ran() { std::fputs("[handler ran]", stderr); }

TEST_F(InputTest, ClosingTheWindowRunsTheExitHandlersAndExitsWithZero)
{
    // The loop only calls timer_get_counter; the exit with status 0 has to come from the close
    // event handled during those calls.
    EXPECT_EXIT(
        {
            add_exit_handler(say_handler_ran);
            dos_timer_setup_interrupt();
            scripted_window_event(START_MS + 5, SDL_EVENT_WINDOW_CLOSE_REQUESTED);
            for (;;) timer_get_counter();
        },
        ::testing::ExitedWithCode(0), "\\[handler ran\\]");
}

TEST_F(InputTest, ClosingTheWindowDuringAFatalKeyWaitStillExitsWithOne)
{
    for (const SDL_EventType type : {SDL_EVENT_WINDOW_CLOSE_REQUESTED, SDL_EVENT_QUIT}) {
        // For both the close request and the quit event, fatal_error exits with 1, not the 0 a
        // close gives at other times. The message appears once before the exit handlers and once
        // after them.
        EXPECT_EXIT(
            {
                add_exit_handler(say_handler_ran);
                scripted_key(START_MS + 2, SDL_SCANCODE_LSHIFT, SDL_KMOD_LSHIFT, true); // gives no code
                scripted_window_event(START_MS + 5, type);
                fatal_error("broken;");
            },
            ::testing::ExitedWithCode(1), "^broken;\\[handler ran\\]broken;$");
    }
}

TEST_F(InputTest, AKeyEndsAFatalKeyWait)
{
    // The space tap ends the wait and no handler is added, so the message appears twice with
    // nothing between.
    EXPECT_EXIT(
        {
            scripted_key_tap(START_MS + 40, SDL_SCANCODE_SPACE);
            fatal_error("stop;");
        },
        ::testing::ExitedWithCode(1), "^stop;stop;$");
}

// Registered as the timer routine, it raises the fatal error from inside the pump at START_MS +
// 10, before the space tap at START_MS + 40 could arrive.
void failing_timer_routine() { fatal_error("stuck;"); }

TEST_F(InputTest, AFatalErrorInsideAPumpDoesNotWaitForAKeyThatCannotArrive)
{
    // Every pump of the wait would be a nested one and return at once: a key
    // could never reach the ring, so the wait is skipped.
    EXPECT_EXIT(
        {
            add_exit_handler(say_handler_ran);
            dos_timer_setup_interrupt();
            dos_timer_register_callback(failing_timer_routine);
            scripted_key_tap(START_MS + 40, SDL_SCANCODE_SPACE);
            pump_at(START_MS + 10);
        },
        ::testing::ExitedWithCode(1), "^stuck;\\[handler ran\\]stuck;$");
}

// Each step of the process-exit shutdown notes whether the step before it
// has already run ('!' when it has not).
std::string shutdown_steps;
void note_audio_shutdown() { shutdown_steps += dos_timer.initialized ? "audio!" : "audio"; }
void note_video_shutdown() { shutdown_steps += sdl3_input.mouse_available ? " video!" : " video"; }
void note_hires_shutdown() { shutdown_steps += sdl3_video_window() ? " hires!" : " hires"; }

// The expected text has no '!': the timer has stopped before the audio step, the mouse is gone
// before the video step and the window is gone before the hires step. frame_render_timing_reset
// stands as the video step.
TEST_F(InputTest, ProcessExitShutdownStopsTimerAudioInputVideoAndHiresInThatOrder)
{
    dos_timer_setup_interrupt();
    dos_mouse_init(320, 200);
    platform_hooks.audio_shutdown = note_audio_shutdown;
    platform_hooks.frame_render_timing_reset = note_video_shutdown;
    platform_hooks.hires_shutdown = note_hires_shutdown;
    sdl3_platform_shutdown();
    EXPECT_EQ(shutdown_steps, "audio video hires");
    // SDL_WasInit(0) gives the mask of all subsystems still initialised, so 0 means SDL is fully
    // shut down.
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

// In batch mode, 30 ms of virtual time advance realtime_counter to 3. The tap's press and release
// stay pending in the script, and no key is counted.
TEST_F(InputTest, BatchModeOnlyAdvancesTheTimer)
{
    sdl3_batch_mode = 1;
    dos_timer_setup_interrupt();
    scripted_key_tap(START_MS, SDL_SCANCODE_A);
    pump_at(START_MS + 30);
    EXPECT_EQ(dos_timer.realtime_counter, 3u);
    EXPECT_EQ(scripted_input_pending(), 2);
    EXPECT_EQ(sdl3_input.key_count, 0);
}

// --- joystick ---------------------------------------------------------------

class JoystickTest : public InputTest {
protected:
    // Attaches a virtual gamepad with two axes, two buttons and the given number of hats.
    // SDL_INIT_INTERFACE prepares the description before the fields are set. A returned id of 0
    // means the attach failed.
    SDL_JoystickID attach(int hats)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = 2;
        desc.nbuttons = 2;
        desc.nhats = static_cast<Uint16>(hats);
        desc.name = "test stick";
        return SDL_AttachVirtualJoystick(&desc);
    }
};

TEST_F(JoystickTest, AStickPushedUpLeftGivesNineAndItsScaledAxes)
{
    // Flags stay 0 until the joystick is enabled, and still while no device is plugged in.
    EXPECT_EQ(dos_get_joy_flags(), 0) << "nothing enabled";
    dos_joystick_set_enabled(1);
    EXPECT_EQ(dos_get_joy_flags(), 0) << "none plugged in";
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_JOYSTICK));
    const SDL_JoystickID id = attach(1);
    ASSERT_NE(id, 0u) << SDL_GetError();
    pump_at(START_MS + 1); // the device-added event opens it
    ASSERT_NE(sdl3_input.joystick, nullptr);

    SDL_Joystick* stick = SDL_GetJoystickFromID(id);
    struct row {
        int16_t x, y;
        uint8_t hat;
        bool button1;
        uint8_t flags;
        int16_t scaled_x, scaled_y;
    };
    // The scaled axes match a division by 1024 truncated toward zero: -32768 gives -32, 32767
    // gives 31, 0x4000 gives 16, -1023 gives 0 and -1024 gives -1. In the third row the axes lie
    // inside the dead zone, so only hat down (0x02) and button 1 (0x20) give 0x22.
    const std::vector<row> rows = {
        {-32768, -32768, SDL_HAT_CENTERED, false, 0x09, -32, -32},
        {32767, 0x4000, SDL_HAT_CENTERED, false, 0x06, 31, 16},
        {-1023, 1023, SDL_HAT_DOWN, true, 0x22, 0, 0},
        {-1024, 0, SDL_HAT_LEFTUP, false, 0x09, -1, 0},
    };
    uint64_t t = START_MS + 2;
    for (const row& r : rows) {
        SDL_SetJoystickVirtualAxis(stick, 0, r.x);
        SDL_SetJoystickVirtualAxis(stick, 1, r.y);
        SDL_SetJoystickVirtualHat(stick, 0, r.hat);
        SDL_SetJoystickVirtualButton(stick, 1, r.button1);
        pump_at(t++);
        EXPECT_EQ(dos_get_joy_flags(), r.flags) << r.x << "," << r.y;
        EXPECT_EQ(dos_joystick_get_scaled_axis(0), r.scaled_x) << r.x;
        EXPECT_EQ(dos_joystick_get_scaled_axis(1), r.scaled_y) << r.y;
    }
    // Axis 2 does not exist on this stick and reads 0.
    EXPECT_EQ(dos_joystick_get_scaled_axis(2), 0);
    dos_joystick_set_enabled(0);
    EXPECT_EQ(dos_get_joy_flags(), 0);
    EXPECT_EQ(dos_joystick_get_scaled_axis(0), 0);
}

TEST_F(JoystickTest, UnpluggingTheOpenStickMovesToAnother)
{
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_JOYSTICK));
    const SDL_JoystickID first = attach(0);
    const SDL_JoystickID second = attach(0);
    // Resetting the calibration also enables the joystick and opens a stick, the first one
    // attached.
    dos_joystick_reset_calibration();
    EXPECT_EQ(dos_joystick_is_enabled(), 1);
    ASSERT_NE(sdl3_input.joystick, nullptr);
    EXPECT_EQ(SDL_GetJoystickID(sdl3_input.joystick), first);
    // Once the open stick is detached, the next pump moves to the remaining one; with none left
    // the stick is null and the flags read 0.
    ASSERT_TRUE(SDL_DetachVirtualJoystick(first));
    pump_at(START_MS + 1);
    ASSERT_NE(sdl3_input.joystick, nullptr);
    EXPECT_EQ(SDL_GetJoystickID(sdl3_input.joystick), second);
    ASSERT_TRUE(SDL_DetachVirtualJoystick(second));
    pump_at(START_MS + 2);
    EXPECT_EQ(sdl3_input.joystick, nullptr);
    EXPECT_EQ(dos_get_joy_flags(), 0);
}

TEST_F(JoystickTest, BatchModeNeverOpensAJoystick)
{
    // Even with the subsystem up, a stick attached and the joystick enabled, batch mode leaves the
    // stick null.
    sdl3_batch_mode = 1;
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_JOYSTICK));
    attach(0);
    dos_joystick_set_enabled(1);
    EXPECT_EQ(sdl3_input.joystick, nullptr);
    EXPECT_EQ(dos_get_joy_flags(), 0);
}


TEST_F(InputTest, AMovedPointerReadsBackWhereTheGamePutIt)
{
    dos_mouse_init(320, 200);
    struct row {
        int16_t x, y;
    };
    uint64_t t = START_MS + 1;
    // The corners and the odd values 161,101 and 7,193 check that the game-to-window move and the
    // window-to-game read back lose no pixel.
    for (const row& r : std::vector<row>{{160, 100}, {161, 101}, {0, 0}, {319, 199}, {7, 193}}) {
        dos_mouse_set_position(r.x, r.y);
        pump_at(t++);
        uint16_t buttons = 0;
        int16_t x = -1, y = -1;
        dos_mouse_get_state(&buttons, &x, &y);
        EXPECT_EQ(x, r.x);
        EXPECT_EQ(y, r.y);
    }
}

TEST(MouseWithoutWindow, InitSetsTheRangeButReportsNoDriver)
{
    struct row {
        int16_t width, height;
        int16_t max_x, max_y, x, y;
    };
    // Without a window the driver reports absent with no buttons, but the range is still set to
    // the size minus one, held to 319 by 199. The position starts at half the size within that
    // range: 640 by 400 gives 320,200, clamped to 319,199, and 100 by 50 gives 50,25.
    for (const row& r : std::vector<row>{{320, 200, 319, 199, 160, 100}, {640, 400, 319, 199, 319, 199}, {100, 50, 99, 49, 50, 25}}) {
        EXPECT_EQ(dos_mouse_init(r.width, r.height), 0);
        EXPECT_EQ(dos_mouse_get_button_count(), 0);
        EXPECT_EQ(sdl3_input.mouse_max_x, r.max_x);
        EXPECT_EQ(sdl3_input.mouse_max_y, r.max_y);
        EXPECT_EQ(sdl3_input.mouse_x, r.x);
        EXPECT_EQ(sdl3_input.mouse_y, r.y);
    }
}


TEST_F(InputTest, AWaitThatOutlastsTheScriptFailsTheCaseNamingWhereItWaited)
{
    // With the script ending at 1005 ms and an idle limit of 100, the wait fails at 1106 ms rather
    // than waiting forever.
    scripted_input_set_idle_limit(100);
    scripted_key(START_MS + 5, SDL_SCANCODE_LSHIFT, SDL_KMOD_LSHIFT, true); // gives no code
    std::string what;
    try {
        flush_stdin();
    } catch (const scripted_input_ran_out& e) {
        what = e.what();
    }
    EXPECT_NE(what.find("the script ran out at 1005 ms and the program still waits at 1106 ms"), std::string::npos)
        << what;
    EXPECT_NE(what.find("flush_stdin"), std::string::npos) << "names the waiting routine: " << what;
    // The tear-down's pumps neither push nor fail again.
    clock_virtual_advance_ms(1000);
    // The exception left the pump marked as running; were it left set, later pumps would count as
    // nested and return at once.
    sdl3_input.pumping = false;
    sdl3_platform_pump();
}

// Run only by the case below, in a test program of its own: a case whose
// script runs out, then a case that reads a key in the same process.
class DISABLED_ScriptThatRunsOut : public InputTest {};

// Fails by design: flush_stdin waits past the end of its script.
TEST_F(DISABLED_ScriptThatRunsOut, WaitsPastItsScript)
{
    scripted_input_set_idle_limit(100);
    flush_stdin();
}

// Passes only if the failed case before it left the script and the key ring usable.
TEST_F(DISABLED_ScriptThatRunsOut, TheNextCaseStillReadsKeys)
{
    scripted_key_tap(START_MS + 5, SDL_SCANCODE_A);
    pump_at(START_MS + 10);
    EXPECT_EQ(drain_keys(), codes{'a'});
}

TEST_F(InputTest, ACaseWhoseScriptRunsOutFailsAndTheNextCaseRuns)
{
    // Reruns this test program in a child process with the disabled pair selected. Sharding and
    // shuffling are switched off so both cases run, in order. GTEST_OUTPUT is emptied so the child
    // writes no report of its own.
    const tool_run::result r = tool_run::run(
        "/proc/self/exe", dir(), {"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_ScriptThatRunsOut.*"}, 60,
        {{"GTEST_TOTAL_SHARDS", "1"}, {"GTEST_SHARD_INDEX", "0"}, {"GTEST_SHUFFLE", "0"}, {"GTEST_OUTPUT", ""}});
    // Status 1 reflects the one failing case; the output must show that failure and the next case
    // passing.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("scripted input: the script ran out"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("[  FAILED  ] DISABLED_ScriptThatRunsOut.WaitsPastItsScript"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("[       OK ] DISABLED_ScriptThatRunsOut.TheNextCaseStillReadsKeys"), std::string::npos)
        << r.output;
}

} // namespace
