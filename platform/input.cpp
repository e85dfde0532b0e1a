// SPDX-License-Identifier: GPL-2.0-or-later
// Event pump, keyboard, mouse and joystick on SDL3. Key events become the
// BIOS key codes of the DOS program through the five keymaps; host shortcuts
// (fullscreen, music, screenshot) are taken before the game sees the key.
#include "platform/input.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/clock.h"
#include "platform/dos_runtime.h"
#include "platform/key_codes.h"
#include "platform/platform_hooks.h"
#include "platform/timer_interrupt.h"
#include "platform/video.h"

// The single input state shared by every function here; as a namespace-scope object it starts
// zeroed, except the mouse maxima, which start at 319 and 199 from their member initializers
// before any dos_mouse_init call.
sdl3_input_state sdl3_input;

// clang-format off
const uint32_t scancodes[PC_SCAN_CODE_TABLE_SIZE] = {
    0,  41, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 45, 46, 42, 43,  // 0..15
    20, 26, 8,  21, 23, 28, 24, 12, 18, 19, 47, 48, 40, 224, 4, 22,  // 16..31
    7,  9,  10, 11, 13, 14, 15, 51, 52, 53, 225, 49, 29, 27, 6, 25,  // 32..47
    5,  17, 16, 54, 55, 56, 229, 85, 226, 44, 57, 58, 59, 60, 61, 62, // 48..63
    63, 64, 65, 66, 67, 83, 71, 74, 82, 75, 86, 80, 93, 79, 87, 77,  // 64..79
    81, 78, 73, 76, 0,  0,  100, 68, 69, 0, 0,  0,  0,  0,  0,  0,   // 80..95
};
// clang-format on

namespace {

// --- keymaps ---------------------------------------------------------------

enum keymap_kind { KEYMAP_NONE, KEYMAP_SHIFT, KEYMAP_CAPS, KEYMAP_CTRL, KEYMAP_ALT, KEYMAP_KINDS };

// A keymap byte for an extended key (scan code << 8): bytes 0x80..0x84 stand
// for themselves, higher bytes carry the scan code in their low 7 bits.
constexpr uint8_t extended(uint16_t scan)
{
    // Worked: scan 59 gives 0xBB, which input_keymap_code turns back into 0x3B00; scan 129
    // (Alt+F10) stays 0x81 and comes back as 0x8100, since bytes 0x80..0x84 keep their full value.
    return scan >= 0x80 ? static_cast<uint8_t>(scan) : static_cast<uint8_t>(scan | 0x80);
}
// A key code as a keymap byte.
constexpr uint8_t entry_for(uint16_t code) { return code < 0x80 ? static_cast<uint8_t>(code) : extended(code >> 8); }

// One key's code in each of the five maps, indexed by keymap_kind; codes of 0x80 and above are in
// scan-code-times-256 form and go through entry_for.
struct keymap_row {
    uint8_t scan;
    uint16_t codes[KEYMAP_KINDS];
};

// Keys whose codes follow no rule (0: no key).
constexpr keymap_row irregular_rows[] = {
    {2, {0x31, 0x21, 0x31, 0x21, 0x21}},       {3, {0x32, 0x40, 0x32, 0, 0x40}},
    {4, {0x33, 0x23, 0x33, 0x23, 0x23}},       {5, {0x34, 0x24, 0x34, 0x24, 0x24}},
    {6, {0x35, 0x25, 0x35, 0x25, 0x25}},       {7, {0x36, 0x5E, 0x36, 0x1E, 0x5E}},
    {8, {0x37, 0x26, 0x37, 0x26, 0x26}},       {9, {0x38, 0x2A, 0x38, 0x2A, 0x2A}},
    {10, {0x39, 0x28, 0x39, 0x28, 0x28}},      {11, {0x30, 0x29, 0x30, 0x29, 0x29}},
    {12, {0x2D, 0x5F, 0x2D, 0x1F, 0x5F}},      {13, {0x3D, 0x2B, 0x3D, 0x2B, 0x2B}},
    {14, {0x08, 0x08, 0x08, 0x7F, 0x08}},      {15, {0x09, 0x0F00, 0x0F00, 0x09, 0x0F00}},
    {26, {0x5B, 0x7B, 0x5B, 0x1B, 0x7B}},      {27, {0x5D, 0x7D, 0x5D, 0x1D, 0x7D}},
    {39, {0x3B, 0x3A, 0x3B, 0x3B, 0x3A}},      {40, {0x27, 0x22, 0x27, 0x2C, 0x22}},
    {41, {0x60, 0x7E, 0x60, 0x60, 0x7E}},      {43, {0x5C, 0x7C, 0x5C, 0x1C, 0x7C}},
    {51, {0x2C, 0x3C, 0x2C, 0x3C, 0x3C}},      {52, {0x2E, 0x3E, 0x2E, 0x3E, 0x3E}},
    {53, {0x2F, 0x3F, 0x2F, 0x3F, 0x3F}},      {55, {0x2A, 0, 0, 0, 0}},
};

// Each row's letters sit at consecutive PC scan codes from the matching letter_row_first_scan
// entry: 'q' at 16, 'a' at 30, 'z' at 44.
constexpr char letter_rows[][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr uint8_t letter_row_first_scan[] = {16, 30, 44};
// M is the one letter whose Ctrl code is special-cased in build_keymap.
constexpr uint8_t SCAN_M = 50;
constexpr uint8_t SCAN_F1 = 59;
constexpr int FUNCTION_KEYS = 10;
// These keys give extended(scan) in every map, so the modifiers held never change their code.
constexpr uint8_t navigation_scans[] = {71, 72, 73, 75, 76, 77, 79, 80, 81, 82, 83};

using keymap = std::array<uint8_t, PC_SCAN_CODE_TABLE_SIZE>;

// Builds one map by PC scan code; any index no step sets stays 0, which input_keymap_code returns
// as 0, and the key then queues nothing.
constexpr keymap build_keymap(keymap_kind kind)
{
    // The map's index sets do not overlap, so the order of the steps below does not change the
    // result.
    keymap map{};
    for (int row = 0; row < 3; row++) {
        for (int i = 0; letter_rows[row][i] != '\0'; i++) {
            const uint8_t scan = static_cast<uint8_t>(letter_row_first_scan[row] + i);
            const uint8_t lower = static_cast<uint8_t>(letter_rows[row][i]);
            uint8_t entry = lower;
            // Shift and Caps Lock both give the capital: 'a' (0x61) becomes 0x41.
            if (kind == KEYMAP_SHIFT || kind == KEYMAP_CAPS) entry = static_cast<uint8_t>(lower - 0x20);
            // Ctrl gives the control character: 'a' becomes 0x01. For 'm', 0x6D - 0x60 would be
            // 0x0D; instead it gets extended(50), which reads back as 0x3200.
            if (kind == KEYMAP_CTRL) entry = scan == SCAN_M ? extended(SCAN_M) : static_cast<uint8_t>(lower - 0x60);
            if (kind == KEYMAP_ALT) entry = extended(scan);
            map[scan] = entry;
        }
    }
    // F1..F10 sit at scans 59..68; the code's scan moves with the map: none 59+n, Shift or Caps
    // 84+n, Ctrl 94+n, Alt 120+n. Shift+F1 gives 0x5400 and Alt+F1 gives 0x7800.
    for (int n = 0; n < FUNCTION_KEYS; n++) {
        uint16_t code_scan = static_cast<uint16_t>(SCAN_F1 + n);
        if (kind == KEYMAP_SHIFT || kind == KEYMAP_CAPS) code_scan = static_cast<uint16_t>(84 + n);
        if (kind == KEYMAP_CTRL) code_scan = static_cast<uint16_t>(94 + n);
        if (kind == KEYMAP_ALT) code_scan = static_cast<uint16_t>(120 + n);
        map[SCAN_F1 + n] = extended(code_scan);
    }
    for (uint8_t scan : navigation_scans) map[scan] = extended(scan);
    // Esc, Enter and Space take the same code in all five maps.
    map[1] = entry_for(KEY_ESC);
    map[28] = entry_for(KEY_ENTER);
    map[57] = entry_for(KEY_SPACE);
    map[74] = 0x2D; // keypad -
    map[78] = 0x2B; // keypad +
    // The column for this map's kind; a 0 there leaves the key without a code in that map.
    for (const keymap_row& row : irregular_rows) map[row.scan] = entry_for(row.codes[kind]);
    return map;
}

} // namespace

// The five maps are each indexed by PC scan code; input_translate_key picks one by the modifiers
// held.
const std::array<uint8_t, PC_SCAN_CODE_TABLE_SIZE> dos_kb_keymap1 = build_keymap(KEYMAP_NONE);
const std::array<uint8_t, PC_SCAN_CODE_TABLE_SIZE> dos_kb_keymap2 = build_keymap(KEYMAP_SHIFT);
const std::array<uint8_t, PC_SCAN_CODE_TABLE_SIZE> dos_kb_keymap3 = build_keymap(KEYMAP_CAPS);
const std::array<uint8_t, PC_SCAN_CODE_TABLE_SIZE> dos_kb_keymap4 = build_keymap(KEYMAP_CTRL);
const std::array<uint8_t, PC_SCAN_CODE_TABLE_SIZE> dos_kb_keymap5 = build_keymap(KEYMAP_ALT);

namespace {

// --- keyboard state --------------------------------------------------------

constexpr uint16_t PC_SCAN_F11 = 87;
// F11 and F12 stay 0 in every keymap; input_translate_key gives their codes directly.
constexpr uint16_t PC_SCAN_F12 = 88;

// Rings of the key codes and the mouse transitions: when full, a new entry
// drops the oldest.
template <typename T, int N>
void ring_push(T (&items)[N], uint16_t& read, uint16_t& count, const T& item)
{
    // When the ring is full, advancing the read index drops the oldest entry. Worked: N 64, read
    // 10, count 64 gives read 11, count 63, and the new item lands at (11 + 63) % 64 = 10, the
    // slot just freed.
    if (count == N) {
        read = static_cast<uint16_t>((read + 1) % N);
        count--;
    }
    items[(read + count) % N] = item;
    count++;
}

// Returns false and leaves *item untouched when the ring is empty.
template <typename T, int N>
bool ring_take(const T (&items)[N], uint16_t& read, uint16_t& count, T* item)
{
    if (count == 0) return false;
    *item = items[read];
    read = static_cast<uint16_t>((read + 1) % N);
    count--;
    return true;
}

// The key ring keeps beside each code where it came from, so the key that
// ended a dialog can be held off (kb_consume_last_key).
void key_ring_push(uint16_t code, uint16_t source)
{
    sdl3_input_state& in = sdl3_input;
    // The same drop-oldest rule as ring_push, kept across the three parallel arrays so a code, its
    // source and its let-go flag stay in one slot.
    if (in.key_count == KEY_BUFFER_SIZE) {
        in.key_read = static_cast<uint16_t>((in.key_read + 1) % KEY_BUFFER_SIZE);
        in.key_count--;
    }
    const int at = (in.key_read + in.key_count) % KEY_BUFFER_SIZE;
    in.key_buffer[at] = code;
    in.key_sources[at] = source;
    // A fresh push has not been let go yet, even if its key is released within the same pump.
    in.key_let_go[at] = false;
    in.key_count++;
}

// A key let go: the codes it queued, and the last one read if it was its,
// remember it (a press after this one is a new press).
void key_ring_let_go(uint32_t scancode)
{
    // The repeat bit is masked off, so auto-repeat entries of the key are marked along with its
    // fresh press.
    sdl3_input_state& in = sdl3_input;
    for (uint16_t i = 0; i < in.key_count; ++i) {
        const int at = (in.key_read + i) % KEY_BUFFER_SIZE;
        if ((in.key_sources[at] & ~KEY_SOURCE_REPEAT) == scancode) in.key_let_go[at] = true;
    }
    if ((in.last_key_source & ~KEY_SOURCE_REPEAT) == scancode) in.last_key_let_go = true;
}

// Returns 0 on an empty ring, the same value as a key without a code.
uint16_t key_ring_peek() { return sdl3_input.key_count ? sdl3_input.key_buffer[sdl3_input.key_read] : 0; }

uint16_t key_ring_take()
{
    sdl3_input_state& in = sdl3_input;
    // Cleared first, so a read that finds nothing leaves 0 and a later kb_consume_last_key does
    // nothing.
    in.last_key_source = 0;
    if (in.key_count == 0) return 0;
    const uint16_t code = in.key_buffer[in.key_read];
    in.last_key_source = in.key_sources[in.key_read];
    // Its key may have been let go already (and pressed again: a press, its
    // release and a new press can come in one pump).
    in.last_key_let_go = in.key_let_go[in.key_read];
    in.key_read = static_cast<uint16_t>((in.key_read + 1) % KEY_BUFFER_SIZE);
    in.key_count--;
    return code;
}

// Also empties the queued codes; consumed_keys stays set, but the next press of any key is then
// fresh and clears its own mark.
void release_all_keys()
{
    std::memset(sdl3_input.keys, 0, sizeof sdl3_input.keys);
    sdl3_input.key_count = 0;
}

// --- mouse -----------------------------------------------------------------

int16_t clamp_i16(int16_t v, int16_t lo, int16_t hi)
{
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

// A float coordinate clamped into [lo, hi] and truncated toward zero.
int16_t clamp_coordinate(float v, int16_t lo, int16_t hi)
{
    // NaN fails both comparisons, so it is tested explicitly and sent to lo.
    if (std::isnan(v) || v < lo) return lo;
    if (v > hi) return hi;
    return static_cast<int16_t>(v);
}

// Window coordinates are mapped to game pixels first, then clamped to the range the game last set
// through the driver calls.
void mouse_point_from_window(float wx, float wy, int16_t* x, int16_t* y)
{
    float gx = 0, gy = 0;
    sdl3_video_window_to_game(wx, wy, &gx, &gy);
    *x = clamp_coordinate(gx, sdl3_input.mouse_min_x, sdl3_input.mouse_max_x);
    *y = clamp_coordinate(gy, sdl3_input.mouse_min_y, sdl3_input.mouse_max_y);
}

uint16_t mouse_button_bit(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return MOUSE_BUTTON_LEFT;
    case SDL_BUTTON_RIGHT:
        return MOUSE_BUTTON_RIGHT;
    case SDL_BUTTON_MIDDLE:
        return MOUSE_BUTTON_MIDDLE;
    default:
        return 0;
    }
}

void mouse_transition_push(const mouse_transition& t)
{
    ring_push(sdl3_input.mouse_transitions, sdl3_input.mouse_transition_read, sdl3_input.mouse_transition_count, t);
}

// Buttons other than left, right and middle are ignored. The transition records the position
// carried by the button event itself, so a quick click is still reported at the place it happened.
void mouse_button_event(uint8_t button, bool down, float wx, float wy)
{
    const uint16_t bit = mouse_button_bit(button);
    if (bit == 0) return;
    uint16_t buttons = static_cast<uint16_t>(sdl3_input.mouse_buttons);
    buttons = down ? static_cast<uint16_t>(buttons | bit) : static_cast<uint16_t>(buttons & ~bit);
    sdl3_input.mouse_buttons = static_cast<int16_t>(buttons);
    mouse_transition t{buttons, 0, 0};
    mouse_point_from_window(wx, wy, &t.x, &t.y);
    mouse_transition_push(t);
}

// --- joystick --------------------------------------------------------------

void close_joystick()
{
    if (sdl3_input.joystick) SDL_CloseJoystick(sdl3_input.joystick);
    sdl3_input.joystick = nullptr;
}

// --- events ----------------------------------------------------------------

void handle_event(const SDL_Event& e, bool* redraw)
{
    // Events not listed fall through to default and change nothing.
    switch (e.type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        // Mend: a window close runs the exit list and ends with status 0;
        // during the fatal error's key wait that would report the fatal error
        // as success. There it answers the wait like a key instead, and the
        // fatal error still ends the process with status 1.
        if (!sdl3_input.fatal_key_wait) call_exitlist2();
        // Set in both cases; only flush_stdin reads it, to end its wait.
        sdl3_input.quit_during_key_wait = true;
        break;
    case SDL_EVENT_WINDOW_EXPOSED:
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        *redraw = true;
        break;
    // With focus gone no key-up or button-up may arrive, so held keys, queued codes, queued mouse
    // transitions and buttons are all dropped to keep nothing stuck.
    case SDL_EVENT_WINDOW_FOCUS_LOST:
        release_all_keys();
        sdl3_input.mouse_transition_count = 0;
        sdl3_input.mouse_buttons = 0;
        break;
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
        input_key_event(e.key.scancode, e.key.mod, e.key.down, e.key.repeat);
        break;
    case SDL_EVENT_MOUSE_MOTION:
        mouse_point_from_window(e.motion.x, e.motion.y, &sdl3_input.mouse_x, &sdl3_input.mouse_y);
        break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
        mouse_button_event(e.button.button, e.button.down, e.button.x, e.button.y);
        break;
    case SDL_EVENT_JOYSTICK_ADDED:
        if (sdl3_input.joystick_enabled) open_joystick();
        break;
    case SDL_EVENT_JOYSTICK_REMOVED:
        // Only the removal of the open joystick matters; the reopen picks another connected one if
        // any.
        if (sdl3_input.joystick && e.jdevice.which == SDL_GetJoystickID(sdl3_input.joystick)) {
            close_joystick();
            open_joystick();
        }
        break;
    default:
        break;
    }
}

} // namespace

// --- key translation ---------------------------------------------------------

namespace {

// Either key of a pair counts.
struct held_modifiers {
    bool shift, ctrl, alt, gui, caps;
};

held_modifiers decode_modifiers(uint16_t modifiers)
{
    // Each flag is set when either the left or the right key of its pair is held.
    return {(modifiers & SDL_KMOD_SHIFT) != 0, (modifiers & SDL_KMOD_CTRL) != 0, (modifiers & SDL_KMOD_ALT) != 0,
            (modifiers & SDL_KMOD_GUI) != 0, (modifiers & SDL_KMOD_CAPS) != 0};
}

} // namespace


// The inverse of entry_for: 0x41 gives 0x0041, 0xB2 gives 0x3200, and 0x81 gives 0x8100.
uint16_t input_keymap_code(uint8_t entry)
{
    if (entry < 0x80) return entry;
    const uint16_t scan = entry > 0x84 ? static_cast<uint16_t>(entry & 0x7F) : entry;
    return static_cast<uint16_t>(scan << 8);
}

// Keypad digits map to the navigation scan codes whatever the Num Lock state; right Ctrl and right
// Alt map to the scan codes of the left ones.
uint16_t input_pc_scan_code(uint32_t host_scancode)
{
    switch (host_scancode) {
    case SDL_SCANCODE_KP_ENTER:
        return 28;
    case SDL_SCANCODE_KP_1:
        return 79;
    case SDL_SCANCODE_KP_2:
        return 80;
    case SDL_SCANCODE_KP_3:
        return 81;
    case SDL_SCANCODE_KP_4:
        return 75;
    case SDL_SCANCODE_KP_6:
        return 77;
    case SDL_SCANCODE_KP_7:
        return 71;
    case SDL_SCANCODE_KP_8:
        return 72;
    case SDL_SCANCODE_KP_9:
        return 73;
    case SDL_SCANCODE_KP_0:
        return 82;
    case SDL_SCANCODE_KP_PERIOD:
        return 83;
    case SDL_SCANCODE_RCTRL:
        return 29;
    case SDL_SCANCODE_RALT:
        return 56;
    default:
        break;
    }
    // Only scancodes below keypad Enter, and keypad 5, are looked up: not even
    // the one the table holds at index 86 (100, the extra key) gives a code.
    if (host_scancode == 0 || (host_scancode >= SDL_SCANCODE_KP_ENTER && host_scancode != SDL_SCANCODE_KP_5))
        return 0;
    // Reverse lookup through the scancodes table; the first index holding the host scancode wins.
    for (uint16_t pc = 1; pc < PC_SCAN_CODE_TABLE_SIZE; pc++) {
        if (scancodes[pc] == host_scancode) return pc;
    }
    return 0;
}

// Returns 0 for a key without a PC scan code, for F11 or F12 that are auto-repeating or held with
// Ctrl, Alt or GUI, and for keymap entries of 0.
uint16_t input_translate_key(uint32_t host_scancode, uint16_t modifiers, bool fresh)
{
    const uint16_t pc = input_pc_scan_code(host_scancode);
    if (pc == 0) return 0;
    const held_modifiers m = decode_modifiers(modifiers);
    if (pc == PC_SCAN_F11 || pc == PC_SCAN_F12) {
        if (!fresh || m.ctrl || m.alt || m.gui) return 0;
        if (pc == PC_SCAN_F11) return KEY_F11;
        return m.shift ? KEY_SHIFT_F12 : KEY_F12;
    }
    const std::array<uint8_t, PC_SCAN_CODE_TABLE_SIZE>* map = &dos_kb_keymap1;
    // Priority is Alt, then Ctrl, then Shift, then Caps Lock; Shift with Caps Lock uses the Shift
    // map, so Caps Lock never inverts Shift.
    if (m.alt)
        map = &dos_kb_keymap5;
    else if (m.ctrl)
        map = &dos_kb_keymap4;
    else if (m.shift)
        map = &dos_kb_keymap2;
    else if (m.caps)
        map = &dos_kb_keymap3;
    return input_keymap_code((*map)[pc]);
}

// The order counts: release bookkeeping, the consumed check, the host shortcuts, and only then the
// game's key code.
void input_key_event(uint32_t host_scancode, uint16_t modifiers, bool down, bool repeat)
{
    // Out-of-range scancodes are ignored entirely, their releases included.
    if (host_scancode >= HOST_SCANCODE_LIMIT) return;
    const uint32_t s = host_scancode;
    const bool was_held = sdl3_input.keys[s] != 0;
    sdl3_input.keys[s] = down ? 1 : 0;
    // A release clears the consumed mark, so the next press of the key acts anew.
    if (!down) {
        sdl3_input.consumed_keys[s] = 0;
        key_ring_let_go(s);
        return;
    }
    // Fresh means the key was not already held and this is not an auto-repeat; a non-fresh press
    // of a consumed key is dropped here.
    const bool fresh = !was_held && !repeat;
    if (fresh)
        sdl3_input.consumed_keys[s] = 0;
    else if (sdl3_input.consumed_keys[s])
        return;

    const held_modifiers m = decode_modifiers(modifiers);
    // Alt+Enter is consumed on every press, repeats included, so no Enter reaches the game while
    // it is held, but only a fresh press toggles fullscreen.
    if ((s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER) && m.alt) {
        sdl3_input.consumed_keys[s] = 1;
        if (fresh) sdl3_video_toggle_fullscreen();
        return;
    }
    // Consumed only if the hook reports it acted; otherwise Shift+F10 falls through and reaches
    // the game as its Shift map code.
    if (s == SDL_SCANCODE_F10 && m.shift && !m.ctrl && !m.alt && !m.gui && fresh) {
        if (platform_hooks.music_toggle()) {
            sdl3_input.consumed_keys[s] = 1;
            return;
        }
    }
    // Ctrl+F12 works like Alt+Enter: it is consumed on repeats too, and only a fresh press takes a
    // screenshot.
    if (s == SDL_SCANCODE_F12 && m.ctrl && !m.shift && !m.alt && !m.gui) {
        sdl3_input.consumed_keys[s] = 1;
        if (fresh) sdl3_video_screenshot();
        return;
    }
    const uint16_t code = input_translate_key(s, modifiers, fresh);
    // The source is the host scancode, with the repeat bit set for a non-fresh press;
    // kb_consume_last_key and key_ring_let_go match on it.
    if (code != 0) key_ring_push(code, static_cast<uint16_t>(s | (fresh ? 0 : KEY_SOURCE_REPEAT)));
}

// --- event pump --------------------------------------------------------------

void sdl3_platform_pump()
{
    // In batch mode only timers run; no events, no video.
    if (sdl3_batch_mode) {
        sdl3_timer_pump();
        return;
    }
    // A nested call returns at once, without even a timer pump.
    if (sdl3_input.pumping) return;
    sdl3_input.pumping = true;
    platform_hooks.input_script_step();
    const uint64_t now = clock_milliseconds();
    const bool events_ready = SDL_WasInit(SDL_INIT_EVENTS) != 0;
    // Events are drained at most once per millisecond unless some are already queued; the
    // SDL_HasEvents check itself does not pump the platform.
    if (events_ready && (now != sdl3_input.last_event_poll || SDL_HasEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST))) {
        bool redraw = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle_event(e, &redraw);
        sdl3_input.last_event_poll = now;
        // Timers run after the events, so routines they call see the new input.
        sdl3_timer_pump();
        if (redraw) sdl3_video_redraw();
    } else {
        sdl3_timer_pump();
    }
    // The video is refreshed on every pump, whether or not events were read.
    sdl3_video_refresh();
    sdl3_input.pumping = false;
}

// --- keyboard ----------------------------------------------------------------

int kb_get_key_state(uint16_t scan_code)
{
    sdl3_platform_pump();
    // Scan codes outside 1..88 count as not held.
    if (scan_code < 1 || scan_code > PC_SCAN_CODE_LAST) return 0;
    const uint32_t direct = scancodes[scan_code];
    // A held key marked consumed counts as not held.
    if (direct != 0 && sdl3_input.keys[direct] && !sdl3_input.consumed_keys[direct]) return 1;
    // The slow path finds host keys that share the scan code, such as keypad digits or right Ctrl
    // and right Alt.
    for (uint32_t s = 0; s < HOST_SCANCODE_LIMIT; s++) {
        if (sdl3_input.keys[s] && !sdl3_input.consumed_keys[s] && input_pc_scan_code(s) == scan_code) return 1;
    }
    return 0;
}

uint16_t kb_read_char()
{
    sdl3_platform_pump();
    return key_ring_take();
}

uint16_t kb_call_readchar_callback() { return kb_read_char(); }

// An empty ring passes 0 to parse_key.
uint16_t dos_kb_get_char()
{
    sdl3_platform_pump();
    return platform_hooks.parse_key(key_ring_take());
}

// Looks at the next code without removing it; 0 when the ring is empty.
uint16_t kb_checking()
{
    sdl3_platform_pump();
    return key_ring_peek();
}

// Empties the queued codes and always returns 0; held and consumed keys stay as they are.
uint16_t kb_check()
{
    sdl3_platform_pump();
    sdl3_input.key_count = 0;
    return 0;
}

void kb_consume_last_key()
{
    sdl3_input_state& in = sdl3_input;
    const uint16_t s = static_cast<uint16_t>(in.last_key_source & ~KEY_SOURCE_REPEAT);
    in.last_key_source = 0;
    if (s == 0) return;
    // A key already let go, or no longer held, is not marked: its next press is fresh anyway.
    if (!in.last_key_let_go && in.keys[s] != 0) in.consumed_keys[s] = 1;
    // Its auto-repeats still queued go, up to a new press of the same key.
    uint16_t kept = 0;
    bool dropping = true;
    for (uint16_t i = 0; i < in.key_count; ++i) {
        const int from = (in.key_read + i) % KEY_BUFFER_SIZE;
        const uint16_t source = in.key_sources[from];
        // A fresh entry of the same key starts a new press, so its later repeats are kept. Worked:
        // sources [s|R, s|R, s, s|R] compact to [s, s|R].
        if (source == s) dropping = false;
        if (dropping && source == (s | KEY_SOURCE_REPEAT)) continue;
        // Entries are compacted forward in place from the read index; the write slot never passes
        // the read slot, so nothing is overwritten before it is read.
        const int to = (in.key_read + kept) % KEY_BUFFER_SIZE;
        in.key_buffer[to] = in.key_buffer[from];
        in.key_sources[to] = source;
        in.key_let_go[to] = in.key_let_go[from];
        ++kept;
    }
    in.key_count = kept;
}

void flush_stdin()
{
    // Nothing can answer the wait without a window to take keys from, nor from
    // inside a running pump (a fatal error of a timer routine, a presentation
    // step or an exit handler run on a window close): every pump of the wait
    // would be a nested one that returns at once.
    if (!sdl3_video_window() || sdl3_input.pumping) return;
    // The flag makes a window close answer the wait instead of running the exit list.
    sdl3_input.fatal_key_wait = true;
    sdl3_input.quit_during_key_wait = false;
    for (;;) {
        sdl3_platform_pump();
        if (sdl3_input.quit_during_key_wait) break;
        // Any queued code ends the wait and is taken.
        if (key_ring_take() != 0) break;
        // Sleeping 1 ms keeps the wait from spinning and lets the next pump poll again.
        clock_sleep_ms(1);
    }
    sdl3_input.fatal_key_wait = false;
}

// The read index is left as it is; kb_init_interrupt also resets it.
void kb_exit_handler()
{
    sdl3_input.key_count = 0;
    sdl3_input.last_key_source = 0;
    std::memset(sdl3_input.keys, 0, sizeof sdl3_input.keys);
    std::memset(sdl3_input.consumed_keys, 0, sizeof sdl3_input.consumed_keys);
}

void kb_init_interrupt()
{
    kb_exit_handler();
    sdl3_input.key_read = 0;
}

// Num Lock has no effect here, since keypad keys always map to navigation scan codes.
void dos_kb_set_numlock() {}
void dos_kb_clear_numlock() {}

// --- mouse -------------------------------------------------------------------

uint16_t dos_mouse_init(int16_t width, int16_t height)
{
    // Returns MOUSE_DRIVER_PRESENT only with a window; mouse_available is not cleared when there
    // is none.
    uint16_t result = 0;
    if (sdl3_video_window()) {
        result = MOUSE_DRIVER_PRESENT;
        sdl3_input.mouse_available = 1;
    }
    sdl3_input.mouse_min_x = 0;
    sdl3_input.mouse_min_y = 0;
    // The range is capped at 319 by 199: width 320 gives 319, and width 640 also gives 319.
    sdl3_input.mouse_max_x = static_cast<int16_t>(std::min<int32_t>(width - 1, MOUSE_LIMIT_X));
    sdl3_input.mouse_max_y = static_cast<int16_t>(std::min<int32_t>(height - 1, MOUSE_LIMIT_Y));
    sdl3_input.mouse_x = clamp_i16(sdl3_input.mouse_x, sdl3_input.mouse_min_x, sdl3_input.mouse_max_x);
    sdl3_input.mouse_y = clamp_i16(sdl3_input.mouse_y, sdl3_input.mouse_min_y, sdl3_input.mouse_max_y);
    // The pointer starts in the middle: 320 by 200 gives 160, 100, clamped again to the range just
    // set.
    dos_mouse_set_position(static_cast<int16_t>(width / 2), static_cast<int16_t>(height / 2));
    return result;
}

// The minima are taken as given; only the maxima are capped at the driver limits.
void dos_mouse_set_minmax(int16_t min_x, int16_t min_y, int16_t max_x, int16_t max_y)
{
    sdl3_input.mouse_min_x = min_x;
    sdl3_input.mouse_min_y = min_y;
    sdl3_input.mouse_max_x = std::min(max_x, MOUSE_LIMIT_X);
    sdl3_input.mouse_max_y = std::min(max_y, MOUSE_LIMIT_Y);
    sdl3_input.mouse_x = clamp_i16(sdl3_input.mouse_x, sdl3_input.mouse_min_x, sdl3_input.mouse_max_x);
    sdl3_input.mouse_y = clamp_i16(sdl3_input.mouse_y, sdl3_input.mouse_min_y, sdl3_input.mouse_max_y);
}

void dos_mouse_set_position(int16_t x, int16_t y)
{
    sdl3_input.mouse_x = clamp_i16(x, sdl3_input.mouse_min_x, sdl3_input.mouse_max_x);
    sdl3_input.mouse_y = clamp_i16(y, sdl3_input.mouse_min_y, sdl3_input.mouse_max_y);
    SDL_Window* window = sdl3_video_window();
    if (!window) return;
    // The host pointer goes to the middle of the game pixel: its corner would
    // come back through the motion event a fraction short and be truncated to
    // the pixel above or to the left.
    float wx = 0, wy = 0;
    // Worked: game pixel 10 goes to window position 10.5, which maps back into game pixel 10 when
    // truncated.
    sdl3_video_game_to_window(sdl3_input.mouse_x + 0.5f, sdl3_input.mouse_y + 0.5f, &wx, &wy);
    SDL_WarpMouseInWindow(window, wx, wy);
}

// Queued transitions come first, one per call, so each press and release is seen even if both
// happened between reads.
void dos_mouse_get_state(uint16_t* buttons, int16_t* x, int16_t* y)
{
    sdl3_platform_pump();
    mouse_transition t{};
    if (ring_take(sdl3_input.mouse_transitions, sdl3_input.mouse_transition_read, sdl3_input.mouse_transition_count,
                  &t)) {
        *buttons = t.buttons;
        *x = clamp_i16(t.x, sdl3_input.mouse_min_x, sdl3_input.mouse_max_x);
        *y = clamp_i16(t.y, sdl3_input.mouse_min_y, sdl3_input.mouse_max_y);
        return;
    }
    *buttons = static_cast<uint16_t>(sdl3_input.mouse_buttons);
    *x = sdl3_input.mouse_x;
    *y = sdl3_input.mouse_y;
}

// Three buttons when a window was present at dos_mouse_init, otherwise 0.
int16_t dos_mouse_get_button_count() { return sdl3_input.mouse_available ? 3 : 0; }

// --- joystick ----------------------------------------------------------------

void dos_joystick_set_enabled(int flag)
{
    // Disabling does not close an open joystick; the readers check the flag instead.
    sdl3_input.joystick_enabled = flag;
    if (flag) open_joystick();
}

int dos_joystick_is_enabled() { return sdl3_input.joystick_enabled; }

void dos_joystick_reset_calibration()
{
    sdl3_input.joystick_enabled = 1;
    open_joystick();
}

// Does nothing in batch mode or when a joystick is already open; the subsystem is initialized
// once, and the first device that opens is kept.
void open_joystick()
{
    if (sdl3_batch_mode || sdl3_input.joystick) return;
    if (!sdl3_input.joystick_initialized) {
        if (!SDL_InitSubSystem(SDL_INIT_JOYSTICK)) return;
        sdl3_input.joystick_initialized = true;
    }
    int count = 0;
    SDL_JoystickID* ids = SDL_GetJoysticks(&count);
    if (!ids) return;
    for (int i = 0; i < count && !sdl3_input.joystick; i++) sdl3_input.joystick = SDL_OpenJoystick(ids[i]);
    SDL_free(ids);
}

int16_t dos_joystick_get_scaled_axis(int axis)
{
    sdl3_platform_pump();
    // Only axes 0 and 1 are read; any other axis, or a disabled or absent joystick, gives 0.
    if ((axis != 0 && axis != 1) || !sdl3_input.joystick || !sdl3_input.joystick_enabled) return 0;
    // Truncates toward zero: -32768..32767 becomes -32..31.
    return static_cast<int16_t>(SDL_GetJoystickAxis(sdl3_input.joystick, axis) / 1024);
}

uint8_t input_joy_flags(int16_t axis_x, int16_t axis_y, uint8_t hat, bool button0, bool button1)
{
    uint8_t flags = 0;
    // Each threshold is one-sided: -16384 sets neither flag, while 16384 sets RIGHT. Axis and hat
    // flags are ORed, so opposite directions can both be set.
    if (axis_x < -JOYSTICK_AXIS_THRESHOLD) flags |= INPUT_LEFT;
    if (axis_x >= JOYSTICK_AXIS_THRESHOLD) flags |= INPUT_RIGHT;
    if (axis_y < -JOYSTICK_AXIS_THRESHOLD) flags |= INPUT_UP;
    if (axis_y >= JOYSTICK_AXIS_THRESHOLD) flags |= INPUT_DOWN;
    if (hat & SDL_HAT_UP) flags |= INPUT_UP;
    if (hat & SDL_HAT_DOWN) flags |= INPUT_DOWN;
    if (hat & SDL_HAT_RIGHT) flags |= INPUT_RIGHT;
    if (hat & SDL_HAT_LEFT) flags |= INPUT_LEFT;
    if (button0) flags |= INPUT_BUTTON0;
    if (button1) flags |= INPUT_BUTTON1;
    return flags;
}

uint8_t dos_get_joy_flags()
{
    sdl3_platform_pump();
    SDL_Joystick* j = sdl3_input.joystick;
    if (!sdl3_input.joystick_enabled || !j) return 0;
    // A joystick without hats contributes no hat bits.
    const uint8_t hat = SDL_GetNumJoystickHats(j) > 0 ? SDL_GetJoystickHat(j, 0) : 0;
    return input_joy_flags(SDL_GetJoystickAxis(j, 0), SDL_GetJoystickAxis(j, 1), hat, SDL_GetJoystickButton(j, 0),
                           SDL_GetJoystickButton(j, 1));
}

// --- shutdown ----------------------------------------------------------------

void sdl3_input_shutdown()
{
    // The joystick is closed before its subsystem is quit below.
    close_joystick();
    kb_init_interrupt();
    sdl3_input.mouse_transition_count = 0;
    sdl3_input.mouse_transition_read = 0;
    sdl3_input.mouse_available = 0;
    if (sdl3_input.joystick_initialized) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    sdl3_input.joystick_initialized = false;
}

// SDL_Quit comes last, after every part's own shutdown.
void sdl3_platform_shutdown()
{
    dos_timer_shutdown();
    platform_hooks.audio_shutdown();
    sdl3_input_shutdown();
    sdl3_video_shutdown();
    platform_hooks.hires_shutdown();
    SDL_Quit();
}
