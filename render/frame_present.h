// SPDX-License-Identifier: GPL-2.0-or-later
// The race view's presentation: the merge work area of the dirty rectangles,
// the camera headings of the drawn frames, and frame_present, which copies the
// render window to the screen whole or only where something changed.
#pragma once

#include <cstdint>

#include "render/frame_camera.h"
#include "runtime/rect.h"

// The layers of a frame (frame_layer_rects and its two pages).
constexpr int FRAME_RECT_LAYERS = FRAME_LAYERS;
// The DOS program's merge list holds 48 rectangles.
constexpr int MERGED_REDRAW_RECTS_MAX = 48;

// The merge work area (shared with the sky's repaint).
extern uint8_t frame_rect_change_flags[FRAME_RECT_LAYERS]; // bit 0 new valid, bit 1 old valid
extern rect merged_redraw_rects[MERGED_REDRAW_RECTS_MAX];
extern int8_t redraw_rect_count;
extern uint16_t redraw_rect_sort_indices[MERGED_REDRAW_RECTS_MAX];
// The camera heading of the drawn frames.
extern uint16_t frame_buffer_camera_headings[2];
extern uint16_t last_rendered_camera_heading;
// While nonzero the whole render window is copied (the race loop counts it down).
extern uint8_t full_redraw_frames_remaining;
// 1: the screen is refreshed by dirty rectangles only (set at start-up; the
// race set-up copies it into slow_video_mgmt_copy, which the drawing reads).
extern uint16_t slow_video_mgmt;

// Copies the render window to the screen within the view rectangle: whole
// while full_redraw_frames_remaining, else in dirty-rectangle mode only the
// merged rectangles of this and the previous frame, else the view. The screen
// stays the drawing target.
void frame_present(const rect* view);

void frame_present_reset();
