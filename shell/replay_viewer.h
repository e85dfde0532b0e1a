// The replay viewer: the control bar at the bottom of the race screen (seven
// buttons, the race times, the timeline, the camera icon, zoom and pan), its
// input pass (seek, play, fast play, pause, back to start), and the pause
// menu that ends, restarts, drives on from, loads, saves and views a race.
#pragma once

#include <cstdint>

constexpr int16_t LOOP_GAME_LOCATE = 0;
constexpr int16_t LOOP_GAME_DRAW = 1;
constexpr int16_t LOOP_GAME_PRESS = 2;
constexpr int16_t LOOP_GAME_INPUT = 3;

// 0: locate the bar's shapes (only button 4 pressed); 1: draw the bar for
// (current, target); 2: only button a pressed; 3: one input pass.
void loop_game(int16_t mode, uint16_t a, uint16_t b);
void replay_controls_draw(uint16_t current, uint16_t target);
void replay_pause_menu();

void replay_viewer_reset();
