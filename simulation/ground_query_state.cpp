// Ground-query state globals. They start zero (before the first query), with
// the selected plane pointing at plane 0 of the decoded table.
#include "simulation/ground_query_state.h"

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
