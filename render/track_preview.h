// SPDX-License-Identifier: GPL-2.0-or-later
// The track menu's 3D preview on the classic path: the whole 30 x 30 track of
// the live track map at half scale, seen from a fixed point south of it, over
// the scenery's sky and panorama.
#pragma once

#include <cstdint>

#include "render/shape3d_transform.h"
#include "runtime/rect.h"

constexpr int16_t track_preview_camera_x = 15360;
constexpr int16_t track_preview_camera_y = 20200;
constexpr int16_t track_preview_camera_z = -2800;
constexpr int16_t track_preview_target_x = 15360;
constexpr int16_t track_preview_target_y = 2800;
constexpr int16_t track_preview_target_z = 10960;
constexpr int16_t track_preview_horizon_x = 0;
constexpr int16_t track_preview_horizon_y = -10100;
constexpr int16_t track_preview_horizon_z = 16760;
// The panorama is clipped to the rows above this.
constexpr int16_t TRACK_PREVIEW_PANORAMA_BOTTOM = 100;
// At most: the four terrains of an elevated corner with its secondary part
// and the element.
constexpr int TRACK_PREVIEW_TILE_SHAPES = 6;

extern rect trackpreview_cliprect;

// The pitch of the preview's camera (10-bit, toward its target).
uint16_t track_preview_pitch();
// The horizon's row on the screen (at least 0) for that pitch.
int16_t track_preview_horizon_row();
// The shapes of tile (column, row) in queue order, positions relative to the
// camera at half scale; returns how many were written to out.
int track_preview_tile_shapes(uint8_t column, uint8_t row, transformed_shape* out);

// Draws the preview into the current target. Before the call: the track map
// holds the track, the scenery shapes are loaded (shape3d_load_all) and bound
// to the catalogue (frame_bind_object_shapes), the track's sky is loaded
// (skyboxes and skybox), and the projection is set_projection(40, 40, 320,
// 200). The track menu clears the window with the sky's colour first.
void draw_track_preview();

void track_preview_reset();
