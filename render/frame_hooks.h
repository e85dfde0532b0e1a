// What the race frame asks of the shell: the ghost car of ghost racing (state,
// camera record, car data, colour), as a table of function pointers whose
// defaults show no ghost; the shell installs its own.
#pragma once

#include <cstdint>

struct car_state;
struct car_spec;

// The ghost's camera record: the chase camera position, its previous
// position, the trackside camera index, the ghost's tick and its end tick.
struct ghost_camera_record {
    int16_t chase[3];
    int16_t previous[3];
    uint16_t trackside_index;  // low half of the u32 at byte 12
    uint16_t tick;             // high half
    int16_t end_tick;
};
constexpr int GHOST_CAMERA_RECORD_SIZE = 18;

struct frame_hook_table {
    // The ghost car's state, or null when no ghost is shown. Default: null.
    const car_state* (*ghost_car_state)();
    // The ghost's camera record, or null. Default: null.
    const ghost_camera_record* (*ghost_camera_state)();
    // The ghost car's simulation data, or null. Default: null.
    const car_spec* (*ghost_car_simd)();
    // The ghost car's colour byte. Default: 0.
    uint8_t (*ghost_car_material)();
};

extern const frame_hook_table frame_hook_defaults;
extern frame_hook_table frame_hooks;

// Puts every entry back to its default.
void frame_hooks_reset();
