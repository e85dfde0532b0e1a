// SPDX-License-Identifier: GPL-2.0-or-later
// The key codes the game reads, named once for every layer: BIOS-style 16-bit
// codes, an ASCII or control code (1..127, high byte 0) for character keys and
// the PC scan code << 8 for the others (the keymaps of the input module).
#pragma once

#include <cstdint>

// The extended code of a PC scan code.
constexpr uint16_t key_code_of_scan(uint8_t scan) { return static_cast<uint16_t>(scan << 8); }

// Character keys.
constexpr uint16_t KEY_BACKSPACE = 0x08;
constexpr uint16_t KEY_TAB = 0x09;
constexpr uint16_t KEY_ENTER = 0x0D;
constexpr uint16_t KEY_ESC = 0x1B;
constexpr uint16_t KEY_SPACE = 0x20;
constexpr uint16_t KEY_PLUS = 0x2B;
constexpr uint16_t KEY_MINUS = 0x2D;

// Ctrl+letter gives the letter's control code (letter - 0x60), except Ctrl+M,
// which gives the same code as Alt+M.
constexpr uint16_t KEY_CTRL_G = 0x07;
constexpr uint16_t KEY_CTRL_J = 0x0A;
constexpr uint16_t KEY_CTRL_K = 0x0B;
constexpr uint16_t KEY_CTRL_P = 0x10;
constexpr uint16_t KEY_CTRL_Q = 0x11;
constexpr uint16_t KEY_CTRL_S = 0x13;
constexpr uint16_t KEY_CTRL_X = 0x18;
// Alt+letter gives the letter key's scan code << 8.
constexpr uint16_t KEY_ALT_M = key_code_of_scan(0x32);

// Function keys. F11 and F12 carry codes of their own, beyond the BIOS range.
constexpr uint16_t KEY_F1 = key_code_of_scan(0x3B);
constexpr uint16_t KEY_F2 = key_code_of_scan(0x3C);
constexpr uint16_t KEY_F3 = key_code_of_scan(0x3D);
constexpr uint16_t KEY_F4 = key_code_of_scan(0x3E);
constexpr uint16_t KEY_F10 = key_code_of_scan(0x44);
constexpr uint16_t KEY_SHIFT_F1 = key_code_of_scan(0x54);
constexpr uint16_t KEY_F11 = key_code_of_scan(0x85);
constexpr uint16_t KEY_F12 = key_code_of_scan(0x86);
constexpr uint16_t KEY_SHIFT_F12 = key_code_of_scan(0x88);

// Cursor and editing keys (the same with every modifier).
constexpr uint16_t KEY_HOME = key_code_of_scan(0x47);
constexpr uint16_t KEY_UP = key_code_of_scan(0x48);
constexpr uint16_t KEY_PAGE_UP = key_code_of_scan(0x49);
constexpr uint16_t KEY_LEFT = key_code_of_scan(0x4B);
constexpr uint16_t KEY_RIGHT = key_code_of_scan(0x4D);
constexpr uint16_t KEY_END = key_code_of_scan(0x4F);
constexpr uint16_t KEY_DOWN = key_code_of_scan(0x50);
constexpr uint16_t KEY_PAGE_DOWN = key_code_of_scan(0x51);
constexpr uint16_t KEY_INSERT = key_code_of_scan(0x52);
constexpr uint16_t KEY_DELETE = key_code_of_scan(0x53);
