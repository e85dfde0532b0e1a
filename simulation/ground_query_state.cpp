// SPDX-License-Identifier: GPL-2.0-or-later
// Ground-query state globals and the plane distance measured from them. They
// start zero (before the first query), with the selected plane pointing at
// plane 0 of the decoded table.
#include "simulation/ground_query_state.h"

#include "runtime/legacy_int.h"

int16_t planindex;
track_plane* current_planptr = decoded_planes;
uint8_t current_surf_type;
int16_t terrainHeight;
uint16_t elem_xCenter;
uint16_t elem_zCenter;
uint8_t track_wall_collision_enabled;
int16_t wallindex;
int16_t wallHeight;
int16_t elRdWallRelated;
int16_t wallStartX;
int16_t wallStartZ;
int16_t wallOrientation;

int16_t plane_signed_distance(int16_t index, int16_t x, int16_t y, int16_t z)
{
    // Mend: an index outside the table is taken as the flat ground instead of
    // reading outside it.
    const bool in_table = index >= 0 && index < TRACK_PLANE_COUNT;
    const track_plane* plane = index == planindex ? current_planptr : &planptr[in_table ? index : 0];
    const int16_t d = as_i16(y - terrainHeight - plane->origin_y);
    if (!in_table || index < TRACK_FLAT_PLANE_COUNT) return d;
    const int32_t dx = as_i16(x - elem_xCenter - plane->origin_x);
    const int32_t dz = as_i16(z - elem_zCenter - plane->origin_z);
    const int32_t sum = as_i32(static_cast<int64_t>(plane->normal_x) * dx + static_cast<int64_t>(plane->normal_y) * d +
                               static_cast<int64_t>(plane->normal_z) * dz);
    return as_i16(legacy_s32_div_or_zero(sum, 8192));
}
