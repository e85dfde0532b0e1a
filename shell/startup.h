// SPDX-License-Identifier: GPL-2.0-or-later
// Program start-up: init_main, which brings the emulated machine up, checks
// the data version, reads the start-up options, measures the machine and warms
// up the random generators (shared by the game and the frame-dump tool), and
// the small start-up helpers that live with it.
#pragma once

#include <cstdint>

// The start-up options, cleared before the option scan.
struct startup_option_set {
    uint8_t video_mode;   // 4 after "/h"
    uint8_t no_sound;     // "/ns"
    uint8_t nd_given;     // "/nd" (nothing reads it)
    uint8_t skip_intro;   // "--nointro"
    uint16_t preset;      // "--zv:" preset number
    uint8_t preset_given;
    uint8_t ogg_enabled;  // "--ogg:on"
    uint8_t ogg_given;
};

constexpr int AUDIO_DRIVER_STRING_CHARS = 5;
// The random warm-up polls the video status at most this often.
constexpr uint16_t RANDOM_WAIT_MAX_POLLS = 12000;
constexpr uint16_t RANDOM_WAIT_FINAL_ROUNDS = 255;
// Benchmark loops.
constexpr int STARTUP_BENCH_CLEARS = 15;
constexpr int STARTUP_BENCH_POINTS = 400;
constexpr int32_t STARTUP_BENCH_EXTRA_POINTS = 146 * 255;

extern startup_option_set startup_options;
extern char audiodriverstring[AUDIO_DRIVER_STRING_CHARS];
extern uint16_t configured_frame_rate;
extern uint16_t video_page_count;
extern uint16_t reserved_material_video_word;
// DOS quirk: a data byte ('m') the random warm-up reads in place of 1024.
extern const int8_t random_wait_legacy_bytes;
// The video status the random warm-up polls (the platform's by default).
extern uint8_t (*startup_video_status)();

// The game's start-up, in the order of its steps. Exits with status 1 on a
// data-version mismatch, a bad option or a sound driver that cannot start.
void init_main(int argc, char** argv);
// Step 7: the option scan of argv[1..argc-1] into startup_options.
void startup_scan_options(int argc, char** argv);
// Step 8: the high-resolution mode on with a "--zv:" preset: the preset in
// the adaptive detail controller and the render scale it asks for.
void startup_apply_ampliview_preset(uint16_t preset);
// Steps 13 and 14: the benchmark's three readings to detail level, ticks per
// second and the dirty-rectangle mode.
struct startup_benchmark_result {
    uint8_t detail_level;
    uint16_t ticks_per_second;
    uint16_t slow_video;
};
startup_benchmark_result startup_benchmark_choice(uint32_t a, uint32_t b, uint32_t d);
void startup_run_benchmark();
// Step 15; -> 0.
int16_t random_wait();
uint16_t get_super_random();
void set_default_car();
void copy_material_list_pointers(uint16_t clrlist, uint16_t clrlist2, uint16_t patlist, uint16_t patlist2,
                                 uint16_t word);
void init_div0();
// The race loop and the intro ask whether page-flipped drawing must be copied
// back; it never must.
uint16_t video_backbuffer_copy_required();
// The intro scene's opponent tick.
void update_opponent();

void startup_reset();
