// The race frame's hook table and its defaults (no ghost car).
#include "render/frame_hooks.h"

namespace {
const car_state* no_ghost_car() { return nullptr; }
const ghost_camera_record* no_ghost_camera() { return nullptr; }
const car_spec* no_ghost_simd() { return nullptr; }
uint8_t no_ghost_material() { return 0; }
}  // namespace

const frame_hook_table frame_hook_defaults = {no_ghost_car, no_ghost_camera, no_ghost_simd, no_ghost_material};
frame_hook_table frame_hooks = frame_hook_defaults;

void frame_hooks_reset() { frame_hooks = frame_hook_defaults; }
