// The cockpit dashboard of the player's car: its pictures ("stda" + car id,
// "stdb" + car id), the steering wheel with its rim marker, the speedometer
// (needle or digits), the rev counter and the gear-lever knob, drawn through
// per-page caches so that only what changed is redrawn.
#pragma once

#include <cstdint>

struct sprite;

constexpr int16_t DASHBOARD_LOAD = 0;
constexpr int16_t DASHBOARD_BACKGROUND = 1;
constexpr int16_t DASHBOARD_UPDATE = 2;
constexpr int16_t DASHBOARD_FREE = 3;

// 0 load, 1 draw the whole background, 2 update the instruments, 3 free.
void setup_car_shapes(int16_t mode);
// Copies an off-screen panel to the screen at the shape's position.
void dashboard_copy_panel(sprite* panel, const uint8_t* shape);

// The part of the dashboard that overlaps the 3D view ("dast" through its
// mask "dasm"), drawn over the view; nothing for a car without one.
void dashboard_draw_overlap();

void dashboard_reset();
