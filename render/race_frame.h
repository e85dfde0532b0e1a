// SPDX-License-Identifier: GPL-2.0-or-later
// The race frame: update_frame and its stages in order (the queue's mode, the
// pages, the camera, the clouds, the visible tiles, the tiles, objects and
// cars, then the drawing stage), and the snapshot variant that draws another
// state. The classic and the high-resolution picture both compose from it.
#pragma once

#include <cstdint>

#include "render/frame_camera.h"
#include "runtime/rect.h"

struct game_state;
struct car_state;

// A drawing stage: the drawing of the queue and everything after it.
// update_frame_draw (render/race_frame_draw.h) draws the whole picture (sky,
// render pass, explosions, in-car effects, clock, texts, rectangle
// bookkeeping); frame_draw_queue_only renders only the queue within the view
// and switches the extended queue off.
using frame_draw_stage_fn = void (*)(uint16_t page, const rect* view);
void frame_draw_queue_only(uint16_t page, const rect* view);

// Draws the race view of frame_state into the current drawing target: the
// stages up to the queue, then update_frame_draw.
void update_frame(uint16_t page, const rect* view);
// Stages 1..7 of update_frame: everything up to a filled queue, the
// picture's camera and cars left in frame_current_view and frame_car_slots.
void update_frame_queue(uint16_t page, const rect* view);
// Draws a copy of another state (and ghost) without changing any simulation
// data; null ghost pointers for none.
void update_frame_snapshot(uint16_t page, const rect* view, const game_state* image, const car_state* ghost,
                           const ghost_camera_record* ghost_camera);
// The same with another drawing stage after the queue.
void update_frame_snapshot_drawn_by(uint16_t page, const rect* view, const game_state* image, const car_state* ghost,
                                    const ghost_camera_record* ghost_camera, frame_draw_stage_fn draw);

// Program start of the module's state (the snapshot's copies).
void race_frame_reset();
