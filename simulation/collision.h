// Collision tests between cars, track and scenery. The module is still a seam:
// only the angle damping the grip step calls is declared here.
#pragma once

#include <cstdint>

// 15/16 of an impact or drift angle.
int16_t damp_collision_angle(int16_t angle);
