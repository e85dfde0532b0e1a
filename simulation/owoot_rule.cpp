// SPDX-License-Identifier: GPL-2.0-or-later
// The "One Wheel On/Over Track" rule: the switch, the wheel outlines read from
// the player car's shape, and the per-tick decision (jump, route gates, one
// wheel on or over the road) that crashes the player's car.
#include "simulation/owoot_rule.h"

#include "platform/le_access.h"
#include "runtime/fatal.h"
#include "runtime/file_load.h"
#include "runtime/legacy_int.h"
#include "runtime/resource_file.h"
#include "runtime/shape3d_bank.h"
#include "runtime/strings.h"
#include "simulation/crash_state.h"
#include "simulation/game_state.h"
#include "simulation/owoot_footprint.h"
#include "simulation/owoot_jump.h"
#include "simulation/owoot_route.h"

int16_t owoot_enabled = 0;
vector3 wheel_controls[OWOOT_WHEEL_CONTROL_VERTICES];

namespace {

constexpr uint8_t RACE_MODE_RACING = 1;

bool on_road_surface(uint8_t surface) { return surface >= 1 && surface <= 3; }

} // namespace

void configure_owoot(int argc, char** argv)
{
    owoot_enabled = 0;
    if (as_i16(argc) < 2) return;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && moltavex_stricmp(argv[i], "--owoot") == 0) owoot_enabled = 1;
    }
}

void owoot_read_wheel_shape(const uint8_t* shape)
{
    if (owoot_enabled == 0) return;
    // Banks are checked where they load, so a "car1" of 32 vertices or more
    // holds all of them inside its entry.
    if (shape == nullptr || shape[0] < OWOOT_WHEEL_FIRST_VERTEX + OWOOT_WHEEL_CONTROL_VERTICES)
        fatal_error(SHAPE3D_SHORT_CAR_MESSAGE);
    for (int i = 0; i < OWOOT_WHEEL_CONTROL_VERTICES; ++i) {
        const uint8_t* v = shape + SHAPE3D_HEADER_BYTES + SHAPE3D_VERTEX_BYTES * (OWOOT_WHEEL_FIRST_VERTEX + i);
        wheel_controls[i] = vector3{le_read_i16(v), le_read_i16(v + 2), le_read_i16(v + 4)};
    }
}

void owoot_load_player_wheels()
{
    // Mend: this loader had no caller while the replay-dump tool's car set-up
    // named it; the tool calls it for every run, and with the rule off it
    // needs no car shape file at all.
    if (owoot_enabled == 0) return;
    const char* id = gameconfig.player_car_id;
    const char name[7] = {'s', 't', id[0], id[1], id[2], id[3], '\0'};
    uint8_t* bank = file_load_3dres(name);
    owoot_read_wheel_shape(locate_shape_nofatal(bank, "car1"));
    unload_resource(bank);
}

void owoot_update_player(car_state* car, int16_t is_opponent)
{
    if (owoot_enabled == 0 || is_opponent != 0 || state.race_mode != RACE_MODE_RACING || car->crash_state != 0) return;
    const int16_t jump = owoot_jump_is_valid(car);
    if (owoot_route_is_valid(car, jump) == 0) {
        update_crash_state(CRASH_TYPE_CRASH, 0);
        return;
    }
    if (jump != 0) return;
    for (int16_t w = 0; w < OWOOT_WHEEL_COUNT; ++w) {
        vector3 points[OWOOT_FOOTPRINT_POINTS];
        const int16_t n = owoot_wheel_footprint(car, w, points);
        const int16_t on_road = on_road_surface(car->wheel_surface[w]) ? 1 : 0;
        if (track_road_overlaps_wheel(points, static_cast<int16_t>(n / 2), on_road) != 0) return;
    }
    update_crash_state(CRASH_TYPE_CRASH, 0);
}
