// SPDX-License-Identifier: GPL-2.0-or-later
// The menus' view of the emulated keyboard, mouse and joystick: the 64-slot
// hot-key table and its dispatcher, the merged key-code poll with auto-repeat
// and the idle cursor, held-direction flags, mouse hit tests, the input-mode
// stack and the cursor's drawing mode.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

constexpr int INPUT_CALLBACK_SLOTS = 64;
constexpr int INPUT_CHAR_FLAGS = 128;
constexpr int INPUT_EXTENDED_FLAGS = 137; // scan bytes 0..136; higher ones share entry 136
constexpr uint16_t INPUT_EXTENDED_LAST = 136;
// Extended keys can be bound up to Shift+F12 (with any low byte).
constexpr uint16_t INPUT_EXTENDED_BIND_LAST = static_cast<uint16_t>(KEY_SHIFT_F12 | 0xFF);
constexpr int INPUT_MODE_STACK_LEVELS = 8;
constexpr int INPUT_HELD_KEYS = 10;
constexpr uint16_t INPUT_REPEAT_TICKS = 20;   // a held joystick or mouse button repeats after more ticks
constexpr uint16_t INPUT_MOUSE_IDLE_TICKS = 500; // a still mouse hands over to the keyboard after more

// A hot-key routine: called with the key code and its slot (both unused by
// the game's routines).
using key_callback = void (*)(uint16_t key_code, int16_t slot);

// A hit rectangle, all four edges inclusive.
struct menu_button_rect {
    int16_t x1, x2, y1, y2;
};

extern key_callback input_callbacks[INPUT_CALLBACK_SLOTS];
extern uint8_t input_callback_flags[INPUT_CHAR_FLAGS];
extern uint8_t input_extended_callback_flags[INPUT_EXTENDED_FLAGS];
extern uint8_t input_callback_dispatching;
extern uint16_t (*input_readchar_callback)();

extern uint8_t kbormouse;              // 1 mouse (cursor shown, hit tests on), 0 keyboard or joystick
extern uint8_t mouse_transparent_mode; // 1 the cursor may be on the screen
extern uint16_t mouse_butstate;

extern uint16_t input_elapsed_frames;
extern uint16_t input_joystick_flags;
extern uint16_t input_new_joystick_flags;
extern uint16_t input_joystick_keycode;
extern uint16_t input_mouse_keycode;
extern uint16_t input_joystick_repeat_at;
extern uint16_t input_mouse_repeat_at;
extern int16_t input_mouse_previous_x;
extern int16_t input_mouse_previous_y;
extern uint16_t input_mouse_previous_buttons;
extern uint16_t input_mouse_idle_frames;
extern uint16_t input_combined_flags;

extern const uint8_t input_key_scancodes[INPUT_HELD_KEYS];
extern const uint8_t action_flags[INPUT_HELD_KEYS];
extern const uint8_t input_direction_table[16];

extern uint8_t input_device_mode_stack[INPUT_MODE_STACK_LEVELS];
extern uint8_t input_draw_mode_stack[INPUT_MODE_STACK_LEVELS];
extern uint8_t input_mode_stack_depth;

// Hot keys.
void kb_reg_callback(uint16_t key_code, key_callback routine);
void kb_remove_callback(uint16_t key_code);
uint16_t kb_parse_key(uint16_t key_code);
void kb_set_readchar_callback(uint16_t (*routine)());
uint16_t (*kb_get_readchar_callback())();

// Menu input.
uint16_t input_checking(uint16_t elapsed_ticks);
uint16_t input_do_checking(uint16_t elapsed_ticks);
// Where a dialog or a screen hands the keyboard on: the key the last read
// took acts once (held on, it counts as not held and repeats nothing until
// let go; nothing is held off when that read found no key), then the wait
// until Enter, Space and the mouse buttons are let go and no code is queued.
uint16_t check_input();
void input_wait_for_press_and_release();
uint16_t input_repeat_check(uint16_t ticks);
uint16_t get_kb_or_joy_flags();
uint8_t input_direction_from_flags(uint16_t flags);
int16_t mouse_multi_hittest(int16_t count, const menu_button_rect* rects);
void mouse_minmax_position(int16_t driving);
void joystick_reset_calibration();
int16_t joystick_get_scaled_x();
int16_t joystick_get_scaled_y();

// Cursor and modes.
uint16_t mouse_draw_transparent_check();
void mouse_draw_opaque_check();
void input_push_status();
void input_pop_status();

// Installs kb_parse_key and the cursor checks into the lower layers' hooks.
void menu_input_install_hooks();
void menu_input_reset();
