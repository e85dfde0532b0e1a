// Stand-in for the cars' 3D shape banks, which the renderer's car-shape module
// (being written beside this one) owns under these names and signatures; this
// pair goes away when it arrives.
#pragma once

// Loads both cars' banks (opponent_id[0] = 255: no opponent).
void shape3d_load_car_shapes(const char player_id[4], const char opponent_id[4]);
void shape3d_free_car_shapes();
