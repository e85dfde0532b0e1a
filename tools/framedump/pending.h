// Temporary declarations of what the frame-dump tool calls in modules being
// written on other branches (program start-up, race resources, the legacy DOS
// context values, the race loop's words). This pair goes away when they arrive.
#pragma once

#include <cstdint>

void init_main(int argc, char** argv);
int16_t setup_player_cars_without_dashboard();
// The race loop's words the replay view sets before its first picture.
void quorvane_set_race_loop_words();

int16_t quorvane_legacy_argv_si(int16_t argc, char** argv);
uint16_t quorvane_legacy_polygon_frame_pointer(int16_t si, int picture_mode);
uint16_t quorvane_legacy_polygon_code_segment();
uint16_t quorvane_legacy_polyinfo_segment();

// The synthesizer library's licence notice (the game prints the same text).
const char* quorvane_licence_notice();
