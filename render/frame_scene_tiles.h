// SPDX-License-Identifier: GPL-2.0-or-later
// The visible tiles in the race view's 3D queue: per entry its fences, ground,
// element with its secondary part, sign or its debris, the cars on it and the
// start flag, then the tile's sorted list.
#pragma once

#include <cstdint>

#include "render/frame_camera.h"
#include "render/frame_scene.h"
#include "render/visible_tiles.h"

// 1 when the extended-queue drawing stopped at a full queue, else 0.
int16_t frame_draw_tiles(const visible_tile_list* list, const frame_camera* camera, frame_car_slot slots[2],
                         uint8_t base_flags, uint8_t material_phase);
