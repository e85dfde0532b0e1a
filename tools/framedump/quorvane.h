// SPDX-License-Identifier: GPL-2.0-or-later
// quorvane: plays a recorded race without window or sound and writes a hash
// of every picture (".QVD") or the bitmap of one picture (".QVD.bmp").
#pragma once

#include <cstdint>

// The checked command line (after "--data-dir DIR").
struct quorvane_arguments {
    char* name;            // the replay name as given
    int camera;            // 1..4
    int target;            // 0 player, 1 opponent
    int picture_mode;      // 1 with a FRAME argument
    uint16_t frame;        // the picture's tick in picture mode
};

extern int16_t quorvane_argv_si;
extern int16_t quorvane_caller_si;
extern uint16_t quorvane_polyinfo_segment;

// Checks the arguments; prints the usage or the argument's message to
// standard output and returns 1, else 0.
int quorvane_parse_arguments(int16_t argc, char** argv, quorvane_arguments* out);

// The steps of the tool's main routine, for the tests and the benchmark.
// Start-up as the game's, with the fonts, the queue and the track data.
void quorvane_start_up(int16_t argc, char** argv);
// Loads the replay named in the arguments (a bad file is fatal) and checks
// target and frame against it; 1 with the message printed, else 0.
int16_t quorvane_load_replay(const quorvane_arguments& args);
// The race of the replay set up as the replay view sets it up, its first
// picture not yet drawn. 0, or 1 when the track or the cars cannot be set up.
int16_t quorvane_set_up_race(const quorvane_arguments& args);
// One picture of the race as the replay view draws it, presented on the screen.
void quorvane_render_picture();
// One simulation tick with the tool's legacy SI word.
void quorvane_simulate_tick();

// The tool's main routine; its result is the exit status (0 or 1).
int16_t vrombomain(int16_t argc, char** argv);

// The program's front end: "--licenses", batch mode, "--data-dir", argument
// count, SDL start; returns the exit status.
int quorvane_sdl_main(int argc, char** argv);
