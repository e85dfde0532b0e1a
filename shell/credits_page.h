// SPDX-License-Identifier: GPL-2.0-or-later
// The credits page of the title sequence: the headings and entries of the
// resource file "cred" laid out in two columns, then the arrow of "sdcred"
// flying in from the right, its eight-frame flash and the final picture.
#pragma once

#include <cstdint>

constexpr const char* CREDITS_RESOURCE = "cred";
constexpr int CREDITS_ENTRIES = 17;
constexpr int CREDITS_KEY_CHARS = 4;
// The entries' keys in "cred", in the order the page lays them out: two
// under the title, five under "des", three under "mus", one under "pro", two
// under "opr" and four under "art". The sample-data generator writes the
// same keys.
inline constexpr char credits_entry_keys[CREDITS_ENTRIES][CREDITS_KEY_CHARS + 1] = {
    "cr01", "cr02", "cr03", "cr04", "cr05", "cr06", "cr07", "cr08", "cr09",
    "cr10", "cr11", "cr12", "cr13", "cr14", "cr15", "cr16", "cr17",
};
// The headings' text ids (looked up with the language letter).
constexpr int CREDITS_HEADINGS = 6;
inline constexpr char credits_heading_ids[CREDITS_HEADINGS][4] = {"cre", "des", "mus", "pro", "opr", "art"};

// Text colours over their one-pixel shadow colours (palette indexes).
constexpr uint8_t credits_title_color = 11;
constexpr uint8_t credits_title_shadow_color = 3;
constexpr uint8_t credits_design_color = 12;
constexpr uint8_t credits_design_shadow_color = 4;
constexpr uint8_t credits_music_color = 13;
constexpr uint8_t credits_music_shadow_color = 5;
constexpr uint8_t credits_production_color = 9;
constexpr uint8_t credits_production_shadow_color = 1;
constexpr uint8_t credits_art_color = 10;
constexpr uint8_t credits_art_shadow_color = 2;
constexpr uint8_t credits_entry_color = 15;
constexpr uint8_t credits_entry_shadow_color = 8;

// The arrow: its start, its speed in pixels per timer tick, the cleared strip
// behind it, and the flash (eight frames, each shown until 5 more ticks have
// passed); the final picture waits this many ticks for a key.
constexpr int16_t CREDITS_ARROW_START_X = 330;
constexpr int16_t CREDITS_ARROW_STEP = 2;
constexpr int16_t CREDITS_ARROW_STRIP = 32;
constexpr int CREDITS_FLASH_FRAMES = 8;
constexpr uint32_t CREDITS_FLASH_TICKS = 5;
constexpr uint16_t CREDITS_FINAL_WAIT_TICKS = 500;
constexpr uint16_t CREDITS_WAIT_Y = 150;

// Draws and animates the credits page in the render window with the shapes of
// `bank`, the loaded "sdcred": 1 when a key cut the final picture short, else
// 0. A key during the arrow's flight or flash jumps to the final picture.
int16_t load_intro_resources(uint8_t* bank);
