// SPDX-License-Identifier: GPL-2.0-or-later
// Query state of the track-object ground queries: the plane, surface, height,
// element centre and wall that the last query selected, and the height of a
// point above a track plane measured from them. Plain globals shared by the
// simulation and the race camera.
#pragma once

#include <cstdint>

#include "simulation/track_planes.h"

extern int16_t planindex;
extern track_plane* current_planptr;
extern uint8_t current_surf_type;
extern int16_t terrainHeight;
extern uint16_t elem_xCenter;
extern uint16_t elem_zCenter;
extern uint8_t track_wall_collision_enabled;
extern int16_t wallindex;
extern int16_t wallHeight;
extern int16_t elRdWallRelated;
extern int16_t wallStartX;
extern int16_t wallStartZ;
extern int16_t wallOrientation;

// Height of (x, y, z) above the track plane index, from the element centre and
// terrain height of the last query (the selected plane through current_planptr).
int16_t plane_signed_distance(int16_t index, int16_t x, int16_t y, int16_t z);
