// SPDX-License-Identifier: GPL-2.0-or-later
// The event pump and the emulated input devices: a BIOS-style ring of 16-bit
// key codes and held keys by PC scan code, the DOS mouse-driver calls, the
// joystick as direction and button flags, and the platform shut-down.
#pragma once

#include <array>
#include <cstdint>

struct SDL_Joystick;

constexpr int PC_SCAN_CODE_TABLE_SIZE = 96;
constexpr uint16_t PC_SCAN_CODE_LAST = 88;
constexpr int HOST_SCANCODE_LIMIT = 512;
constexpr int KEY_BUFFER_SIZE = 64;
constexpr uint16_t KEY_SOURCE_REPEAT = 0x8000;
constexpr int MOUSE_TRANSITION_SLOTS = 64;
constexpr int16_t MOUSE_LIMIT_X = 319;
constexpr int16_t MOUSE_LIMIT_Y = 199;
constexpr uint16_t MOUSE_DRIVER_PRESENT = 0xFFFF;

// Mouse buttons as the DOS mouse driver reports them.
constexpr uint16_t MOUSE_BUTTON_LEFT = 1;
constexpr uint16_t MOUSE_BUTTON_RIGHT = 2;
constexpr uint16_t MOUSE_BUTTON_MIDDLE = 4;

// Joystick and keyboard direction flags: the bits of the replay input byte.
constexpr uint8_t INPUT_UP = 0x01;
constexpr uint8_t INPUT_DOWN = 0x02;
constexpr uint8_t INPUT_RIGHT = 0x04;
constexpr uint8_t INPUT_LEFT = 0x08;
constexpr uint8_t INPUT_BUTTON0 = 0x10;
constexpr uint8_t INPUT_BUTTON1 = 0x20;
constexpr int16_t JOYSTICK_AXIS_THRESHOLD = 0x4000;

// PC scan code -> platform (USB HID) scancode; 0 marks an index without a key.
extern const uint32_t scancodes[PC_SCAN_CODE_TABLE_SIZE];
// Keymaps by PC scan code: none, Shift, Caps Lock, Ctrl, Alt.
extern const std::array<uint8_t, PC_SCAN_CODE_TABLE_SIZE> dos_kb_keymap1;
extern const std::array<uint8_t, PC_SCAN_CODE_TABLE_SIZE> dos_kb_keymap2;
extern const std::array<uint8_t, PC_SCAN_CODE_TABLE_SIZE> dos_kb_keymap3;
extern const std::array<uint8_t, PC_SCAN_CODE_TABLE_SIZE> dos_kb_keymap4;
extern const std::array<uint8_t, PC_SCAN_CODE_TABLE_SIZE> dos_kb_keymap5;

struct mouse_transition {
    uint16_t buttons; // after the change
    int16_t x;
    int16_t y;
};

struct sdl3_input_state {
    uint8_t keys[HOST_SCANCODE_LIMIT];          // by platform scancode, 1 while held
    uint8_t consumed_keys[HOST_SCANCODE_LIMIT]; // 1 while a held key was taken by a host shortcut or held off
    uint16_t key_buffer[KEY_BUFFER_SIZE];
    uint16_t key_sources[KEY_BUFFER_SIZE]; // beside each code: its platform scancode, KEY_SOURCE_REPEAT for an auto-repeat
    bool key_let_go[KEY_BUFFER_SIZE];      // beside each code: its key was let go since
    uint16_t key_read;
    uint16_t key_count;
    uint16_t last_key_source; // the source of the code the last read took (0: it found none)
    bool last_key_let_go;     // that key was let go since
    mouse_transition mouse_transitions[MOUSE_TRANSITION_SLOTS];
    uint16_t mouse_transition_read;
    uint16_t mouse_transition_count;
    int16_t mouse_x;
    int16_t mouse_y;
    int16_t mouse_buttons;
    int16_t mouse_min_x;
    int16_t mouse_min_y;
    int16_t mouse_max_x = MOUSE_LIMIT_X;
    int16_t mouse_max_y = MOUSE_LIMIT_Y;
    int16_t mouse_available;
    SDL_Joystick* joystick;
    int joystick_enabled;
    bool joystick_initialized;
    uint64_t last_event_poll;
    bool pumping;
    bool fatal_key_wait;        // flush_stdin is waiting for a key
    bool quit_during_key_wait;  // a quit or window close ended that wait
};

extern sdl3_input_state sdl3_input;

// Event pump.
void sdl3_platform_pump();

// Key translation, pure: platform scancode -> PC scan code (0 none); a key
// press -> key code (0 none) for the modifiers held (platform modifier bits)
// and whether the press is fresh; a keymap byte -> key code.
uint16_t input_pc_scan_code(uint32_t host_scancode);
uint16_t input_translate_key(uint32_t host_scancode, uint16_t modifiers, bool fresh);
uint16_t input_keymap_code(uint8_t entry);
// The key steps of the pump for one key event.
void input_key_event(uint32_t host_scancode, uint16_t modifiers, bool down, bool repeat);

// Keyboard.
int kb_get_key_state(uint16_t scan_code);
uint16_t kb_read_char();
uint16_t kb_call_readchar_callback();
uint16_t dos_kb_get_char();
uint16_t kb_checking();
uint16_t kb_check();
// The key whose code the last read of the ring took acts once: while it stays held it counts
// as not held and its auto-repeats give no code (those still queued are
// dropped); pressed again after its release it acts anew.
void kb_consume_last_key();
void flush_stdin();
void kb_init_interrupt();
void kb_exit_handler();
void dos_kb_set_numlock();
void dos_kb_clear_numlock();

// Mouse.
uint16_t dos_mouse_init(int16_t width, int16_t height);
void dos_mouse_set_minmax(int16_t min_x, int16_t min_y, int16_t max_x, int16_t max_y);
void dos_mouse_set_position(int16_t x, int16_t y);
void dos_mouse_get_state(uint16_t* buttons, int16_t* x, int16_t* y);
int16_t dos_mouse_get_button_count();

// Joystick.
void dos_joystick_set_enabled(int flag);
int dos_joystick_is_enabled();
void dos_joystick_reset_calibration();
void open_joystick();
int16_t dos_joystick_get_scaled_axis(int axis);
uint8_t dos_get_joy_flags();
// Direction and button flags from raw axes (-32768..32767), the hat bits of
// the platform (up 1, right 2, down 4, left 8) and two buttons; pure.
uint8_t input_joy_flags(int16_t axis_x, int16_t axis_y, uint8_t hat, bool button0, bool button1);

// Shutdown.
void sdl3_input_shutdown();
void sdl3_platform_shutdown();
