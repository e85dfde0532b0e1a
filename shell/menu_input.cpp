// SPDX-License-Identifier: GPL-2.0-or-later
// The menus' view of the emulated keyboard, mouse and joystick (see the
// header): hot keys, the merged poll, hit tests and the input-mode stack.
#include "shell/menu_input.h"

#include <cstring>

#include "platform/input.h"
#include "platform/platform_hooks.h"
#include "platform/timer_interrupt.h"
#include "render/mouse_cursor.h"
#include "render/render_hooks.h"
#include "runtime/game_timing.h"

// Routines bound to hot keys. A key's flag byte holds its slot + 1, and 0 means unbound.
key_callback input_callbacks[INPUT_CALLBACK_SLOTS];
// Indexed by a character code 0..127, for key codes with a nonzero low byte.
uint8_t input_callback_flags[INPUT_CHAR_FLAGS];
// Indexed by the high byte, for key codes whose low byte is zero.
uint8_t input_extended_callback_flags[INPUT_EXTENDED_FLAGS];
// Nonzero while a hot-key routine runs, so keys it reads are returned unparsed instead of
// dispatching again.
uint8_t input_callback_dispatching;
uint16_t (*input_readchar_callback)() = kb_read_char;

// 0 while the keyboard or joystick was used last, 1 after the mouse moved or changed buttons.
uint8_t kbormouse;
uint8_t mouse_transparent_mode;
uint16_t mouse_butstate;

// Advanced by each poll's elapsed ticks; the repeat marks below are tick counts compared against
// it.
uint16_t input_elapsed_frames;
uint16_t input_joystick_flags;
uint16_t input_new_joystick_flags;
uint16_t input_joystick_keycode;
uint16_t input_mouse_keycode;
uint16_t input_joystick_repeat_at;
uint16_t input_mouse_repeat_at;
int16_t input_mouse_previous_x;
int16_t input_mouse_previous_y;
uint16_t input_mouse_previous_buttons;
uint16_t input_mouse_idle_frames;
uint16_t input_combined_flags;

// Paired by index with action_flags: each held key scancodes[i] ORs in action_flags[i]. With the
// first two entries held, the result is 0x10 | 0x20 = 0x30.
const uint8_t input_key_scancodes[INPUT_HELD_KEYS] = {57, 28, 71, 72, 73, 77, 81, 80, 79, 75};
const uint8_t action_flags[INPUT_HELD_KEYS] = {0x10, 0x20, 0x09, 0x01, 0x05, 0x04, 0x06, 0x02, 0x0A, 0x08};
// Indexed by the low four flag bits: flags 0x05 give 2 and flags 0x03 give 0.
const uint8_t input_direction_table[16] = {0, 1, 5, 0, 3, 2, 4, 3, 7, 8, 6, 7, 0, 1, 5, 0};

uint8_t input_device_mode_stack[INPUT_MODE_STACK_LEVELS];
uint8_t input_draw_mode_stack[INPUT_MODE_STACK_LEVELS];
// Number of levels pushed; both stacks share it.
uint8_t input_mode_stack_depth;

// --- hot keys ----------------------------------------------------------------

namespace {

// The flag byte of a key, or null when the key cannot be bound.
uint8_t* callback_flag_of(uint16_t key_code)
{
    // A code with a nonzero low byte above 127 cannot be bound, nor can an extended code past
    // INPUT_EXTENDED_BIND_LAST.
    if ((key_code & 0xFFu) != 0) return key_code <= 127 ? &input_callback_flags[key_code] : nullptr;
    if (key_code <= INPUT_EXTENDED_BIND_LAST) return &input_extended_callback_flags[key_code >> 8];
    return nullptr;
}

} // namespace

void kb_reg_callback(uint16_t key_code, key_callback routine)
{
    // A routine already in a slot keeps that slot, so several keys can share one routine;
    // otherwise the first empty slot is taken. With every slot taken, nothing is bound.
    int slot = -1;
    for (int i = 0; i < INPUT_CALLBACK_SLOTS && slot < 0; ++i)
        if (input_callbacks[i] == routine) slot = i;
    for (int i = 0; i < INPUT_CALLBACK_SLOTS && slot < 0; ++i)
        if (input_callbacks[i] == nullptr) slot = i;
    if (slot < 0) return;
    input_callbacks[slot] = routine;
    if (uint8_t* flag = callback_flag_of(key_code)) *flag = static_cast<uint8_t>(slot + 1);
}

void kb_remove_callback(uint16_t key_code)
{
    // Only the key's flag is cleared; the routine stays in its slot for other keys bound to it.
    if (uint8_t* flag = callback_flag_of(key_code)) *flag = 0;
}

uint16_t kb_parse_key(uint16_t key_code)
{
    if (input_callback_dispatching != 0) return key_code;
    uint8_t flag;
    uint16_t unbound;
    if ((key_code & 0xFFu) != 0) {
        // An ASCII code is looked up, and returned when unbound, by its low seven bits, so the
        // high byte is dropped: 0x1C0D comes back as 0x0D.
        unbound = static_cast<uint16_t>(key_code & 0x7Fu);
        flag = input_callback_flags[unbound];
    } else {
        uint16_t scan = static_cast<uint16_t>(key_code >> 8);
        // Scan codes past INPUT_EXTENDED_LAST are looked up at the last entry, so the index stays
        // inside the table; the code itself is returned whole.
        if (scan > INPUT_EXTENDED_LAST) scan = INPUT_EXTENDED_LAST;
        flag = input_extended_callback_flags[scan];
        unbound = key_code;
    }
    if (flag == 0) return unbound;
    const int16_t slot = static_cast<int16_t>(flag - 1);
    // Mend: a hot key held down acted again at every auto-repeat (P's first
    // repeat ended the pause it had opened, Ctrl+S switched the effects to
    // and fro); its key is held off, so it acts once per press.
    kb_consume_last_key();
    // The routine gets the key code and its slot. A bound key always returns 0, so the caller sees
    // no key.
    if (input_callbacks[slot] != nullptr) {
        input_callback_dispatching = 1;
        input_callbacks[slot](key_code, slot);
        input_callback_dispatching = 0;
    }
    return 0;
}

void kb_set_readchar_callback(uint16_t (*routine)()) { input_readchar_callback = routine; }
uint16_t (*kb_get_readchar_callback())() { return input_readchar_callback; }

// --- the poll ----------------------------------------------------------------

namespace {

uint16_t held_key_flags()
{
    uint16_t flags = 0;
    for (int i = 0; i < INPUT_HELD_KEYS; ++i)
        if (kb_get_key_state(input_key_scancodes[i]) != 0) flags = static_cast<uint16_t>(flags | action_flags[i]);
    return flags;
}

// The first present of the buttons and directions as a key code, 0 for none.
uint16_t joystick_code_of(uint16_t flags)
{
    // The order sets priority: flags holding button 1 and up give KEY_ENTER.
    if ((flags & INPUT_BUTTON1) != 0) return KEY_ENTER;
    if ((flags & INPUT_BUTTON0) != 0) return KEY_SPACE;
    if ((flags & INPUT_UP) != 0) return KEY_UP;
    if ((flags & INPUT_DOWN) != 0) return KEY_DOWN;
    if ((flags & INPUT_LEFT) != 0) return KEY_LEFT;
    if ((flags & INPUT_RIGHT) != 0) return KEY_RIGHT;
    return 0;
}

void joystick_generate(uint16_t flags)
{
    const uint16_t code = joystick_code_of(flags);
    // With no code and nothing pending, nothing happens. Otherwise the pending code, new or older,
    // keeps the keyboard mode and restarts the repeat time.
    if (code == 0 && input_joystick_keycode == 0) return;
    if (code != 0) input_joystick_keycode = code;
    kbormouse = 0;
    input_joystick_repeat_at = input_elapsed_frames;
}

void mouse_generate()
{
    // The left button wins over the right. The mouse maps left to KEY_SPACE and INPUT_BUTTON1, the
    // reverse of the joystick's pairing of codes and buttons.
    if ((mouse_butstate & MOUSE_BUTTON_LEFT) != 0) {
        input_mouse_keycode = KEY_SPACE;
        input_combined_flags = static_cast<uint16_t>(input_combined_flags | INPUT_BUTTON1);
    } else if ((mouse_butstate & MOUSE_BUTTON_RIGHT) != 0) {
        input_mouse_keycode = KEY_ENTER;
        input_combined_flags = static_cast<uint16_t>(input_combined_flags | INPUT_BUTTON0);
    } else {
        return;
    }
    input_mouse_repeat_at = input_elapsed_frames;
    input_mouse_idle_frames = 0;
}

void mouse_buttons()
{
    const uint16_t held = static_cast<uint16_t>(mouse_butstate & (MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT));
    // On a change of buttons, a press generates a code at once. A release clears the idle time
    // and, while a mouse code is still pending, restarts its repeat time.
    if (mouse_butstate != input_mouse_previous_buttons) {
        input_mouse_previous_buttons = mouse_butstate;
        if (held != 0) {
            mouse_generate();
        } else {
            input_mouse_idle_frames = 0;
            if (input_mouse_keycode != 0) input_mouse_repeat_at = input_elapsed_frames;
        }
        return;
    }
    if (held == 0) return;
    // With the buttons unchanged and held, a code is generated again every INPUT_REPEAT_TICKS; in
    // between, only the held flag is set, so the button still counts as held.
    if (static_cast<uint16_t>(input_mouse_repeat_at + INPUT_REPEAT_TICKS) < input_elapsed_frames) {
        mouse_generate();
    } else if ((mouse_butstate & MOUSE_BUTTON_LEFT) != 0) {
        input_combined_flags = static_cast<uint16_t>(input_combined_flags | INPUT_BUTTON1);
    } else {
        input_combined_flags = static_cast<uint16_t>(input_combined_flags | INPUT_BUTTON0);
    }
}

} // namespace

uint16_t input_checking(uint16_t elapsed_ticks)
{
    input_elapsed_frames = static_cast<uint16_t>(input_elapsed_frames + elapsed_ticks);
    // Past 20000, the counter and both repeat marks drop by 10000 together, so their differences
    // stay the same and additions stay within 16 bits. For example, 20005 and a mark of 19990
    // become 10005 and 9990.
    if (input_elapsed_frames > 20000) {
        input_elapsed_frames = static_cast<uint16_t>(input_elapsed_frames - 10000);
        input_joystick_repeat_at = static_cast<uint16_t>(input_joystick_repeat_at - 10000);
        input_mouse_repeat_at = static_cast<uint16_t>(input_mouse_repeat_at - 10000);
    }

    const uint16_t key = dos_kb_get_char();
    if (key != 0) kbormouse = 0;

    const uint16_t joy = dos_get_joy_flags();
    input_combined_flags = held_key_flags();
    // Held keys take precedence; the joystick's flags are used only when no listed key is held.
    if (input_combined_flags == 0) input_combined_flags = dos_get_joy_flags();

    if (joy != input_joystick_flags) {
        // Only buttons and directions newly pressed since the last change generate a code; a held
        // flag is repeated only while the joystick state stays the same.
        input_new_joystick_flags = static_cast<uint16_t>(joy & ~input_joystick_flags);
        input_joystick_flags = joy;
        joystick_generate(input_new_joystick_flags);
    } else if (joy != 0 && static_cast<uint16_t>(input_joystick_repeat_at + INPUT_REPEAT_TICKS) < input_elapsed_frames) {
        joystick_generate(input_new_joystick_flags);
    }

    dos_mouse_get_state(&mouse_butstate, &mouse_xpos, &mouse_ypos);
    // Any move or button change switches to mouse mode. In transparent mode the cursor is redrawn
    // there, after the dirty background is restored.
    if (mouse_xpos != input_mouse_previous_x || mouse_ypos != input_mouse_previous_y ||
        mouse_butstate != input_mouse_previous_buttons) {
        input_mouse_previous_x = mouse_xpos;
        input_mouse_previous_y = mouse_ypos;
        kbormouse = 1;
        input_mouse_idle_frames = 0;
        if (mouse_transparent_mode == 1) {
            if (mouse_background_dirty != 0) mouse_draw_opaque();
            mouse_draw_transparent();
        }
        mouse_buttons();
    } else if (kbormouse != 0) {
        input_mouse_idle_frames = static_cast<uint16_t>(input_mouse_idle_frames + elapsed_ticks);
        // Still in mouse mode, the mouse is idle; past INPUT_MOUSE_IDLE_TICKS the mode falls back
        // to keyboard and the cursor's background is restored, otherwise held buttons keep
        // repeating.
        if (input_mouse_idle_frames > INPUT_MOUSE_IDLE_TICKS) {
            kbormouse = 0;
            input_mouse_idle_frames = 0;
            if (mouse_background_dirty != 0) mouse_draw_opaque();
        } else {
            mouse_buttons();
        }
    }

    // One code per poll, from the keyboard, then the joystick, then the mouse. A pending code is
    // cleared only when it is returned, so a lower one waits for a later poll.
    if (key != 0) return key;
    if (input_joystick_keycode != 0) {
        const uint16_t code = input_joystick_keycode;
        input_joystick_keycode = 0;
        return code;
    }
    if (input_mouse_keycode != 0) {
        const uint16_t code = input_mouse_keycode;
        input_mouse_keycode = 0;
        return code;
    }
    return 0;
}

uint16_t input_do_checking(uint16_t elapsed_ticks) { return input_checking(elapsed_ticks); }

uint16_t check_input()
{
    // Mend: the wait below waits for Enter and Space alone, so the
    // auto-repeats of another held key (Esc, the letter that answered a
    // question) reached whatever came next; the key that ended the dialog or
    // screen acts once.
    kb_consume_last_key();
    // Polls until no code arrives, no Enter or Space flag is held, and no mouse button is held in
    // mouse mode; it always returns 0.
    for (;;) {
        const uint16_t code = input_checking(static_cast<uint16_t>(timer_poll_delta()));
        const bool held = (get_kb_or_joy_flags() & (INPUT_BUTTON0 | INPUT_BUTTON1)) != 0;
        const bool mouse_held = kbormouse != 0 && (mouse_butstate & (MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT)) != 0;
        if (!held && code == 0 && !mouse_held) return 0;
    }
}

void input_wait_for_press_and_release()
{
    // Waits for any code, then for the release through check_input.
    while (input_checking(static_cast<uint16_t>(timer_poll_delta())) == 0) {
    }
    check_input();
}

uint16_t input_repeat_check(uint16_t ticks)
{
    timer_get_delta_alt();
    // The polls' ticks add up until a code arrives or the sum reaches ticks; with ticks 0, a
    // single poll decides.
    uint32_t sum = 0;
    for (;;) {
        const uint32_t delta = timer_poll_delta();
        sum += delta;
        const uint16_t code = input_checking(static_cast<uint16_t>(delta));
        if (code != 0) return code;
        if (sum >= ticks) return 0;
    }
}

uint16_t get_kb_or_joy_flags()
{
    const uint16_t flags = held_key_flags();
    return flags != 0 ? flags : dos_get_joy_flags();
}

uint8_t input_direction_from_flags(uint16_t flags) { return input_direction_table[flags & 0x0Fu]; }

int16_t mouse_multi_hittest(int16_t count, const menu_button_rect* rects)
{
    // Only in mouse mode. Edges are inclusive, and overlapping rectangles resolve to the first in
    // the array.
    if (kbormouse == 0 || count <= 0) return -1;
    for (int16_t i = 0; i < count; ++i) {
        const menu_button_rect& r = rects[i];
        if (mouse_xpos >= r.x1 && mouse_xpos <= r.x2 && mouse_ypos >= r.y1 && mouse_ypos <= r.y2) return i;
    }
    return -1;
}

void mouse_minmax_position(int16_t driving)
{
    // Menus let the cursor cover the whole 320 x 200 screen; driving narrows x to 15..305 and
    // centres the cursor at (160, 100).
    if (driving == 0) {
        dos_mouse_set_minmax(0, 0, 320, 200);
        return;
    }
    dos_mouse_set_minmax(15, 0, 305, 200);
    dos_mouse_set_position(160, 100);
}

void joystick_reset_calibration() { dos_joystick_reset_calibration(); }
int16_t joystick_get_scaled_x() { return dos_joystick_get_scaled_axis(0); }
int16_t joystick_get_scaled_y() { return dos_joystick_get_scaled_axis(1); }

// --- cursor and modes --------------------------------------------------------

uint16_t mouse_draw_transparent_check()
{
    mouse_transparent_mode = 1;
    // The cursor is drawn now only in mouse mode and while the background is not marked dirty. The
    // result is always 0.
    if (kbormouse != 0 && mouse_background_dirty == 0) mouse_draw_transparent();
    return 0;
}

void mouse_draw_opaque_check()
{
    mouse_transparent_mode = 0;
    if (mouse_background_dirty != 0) mouse_draw_opaque();
}

void input_push_status()
{
    // Mend: the DOS program pushed a ninth level past its eight-byte stacks;
    // a push beyond the last level is ignored here.
    if (input_mode_stack_depth >= INPUT_MODE_STACK_LEVELS) return;
    input_device_mode_stack[input_mode_stack_depth] = kbormouse;
    input_draw_mode_stack[input_mode_stack_depth] = mouse_transparent_mode;
    ++input_mode_stack_depth;
}

void input_pop_status()
{
    if (input_mode_stack_depth == 0) return;
    --input_mode_stack_depth;
    kbormouse = input_device_mode_stack[input_mode_stack_depth];
    mouse_transparent_mode = input_draw_mode_stack[input_mode_stack_depth];
    // Returning to keyboard mode also turns transparent mode off and restores the cursor's
    // background.
    if (kbormouse == 0) {
        mouse_transparent_mode = 0;
        if (mouse_background_dirty != 0) mouse_draw_opaque();
    }
}

void menu_input_install_hooks()
{
    // Routes the platform's key parsing and the renderer's cursor calls to this file's routines.
    platform_hooks.parse_key = kb_parse_key;
    render_hooks.mouse_draw_opaque_check = mouse_draw_opaque_check;
    render_hooks.mouse_draw_transparent_check = mouse_draw_transparent_check;
}

void menu_input_reset()
{
    std::memset(input_callbacks, 0, sizeof input_callbacks);
    std::memset(input_callback_flags, 0, sizeof input_callback_flags);
    std::memset(input_extended_callback_flags, 0, sizeof input_extended_callback_flags);
    input_callback_dispatching = 0;
    // Besides clearing the state, the reset puts kb_read_char back as the read routine.
    input_readchar_callback = kb_read_char;
    kbormouse = 0;
    mouse_transparent_mode = 0;
    mouse_butstate = 0;
    input_elapsed_frames = 0;
    input_joystick_flags = 0;
    input_new_joystick_flags = 0;
    input_joystick_keycode = 0;
    input_mouse_keycode = 0;
    input_joystick_repeat_at = 0;
    input_mouse_repeat_at = 0;
    input_mouse_previous_x = 0;
    input_mouse_previous_y = 0;
    input_mouse_previous_buttons = 0;
    input_mouse_idle_frames = 0;
    input_combined_flags = 0;
    std::memset(input_device_mode_stack, 0, sizeof input_device_mode_stack);
    std::memset(input_draw_mode_stack, 0, sizeof input_draw_mode_stack);
    input_mode_stack_depth = 0;
}
