// Stand-ins for the presentation's redraw bookkeeping, which the frame
// presentation module owns; the sky uses them. This pair goes away when that
// module arrives, with the same names and types.
#pragma once

#include <cstdint>

#include "render/frame_camera.h"
#include "runtime/rect.h"

constexpr int FRAME_RECT_LAYERS = FRAME_LAYERS;
constexpr int MERGED_REDRAW_RECTS_MAX = 48;

extern uint8_t frame_rect_change_flags[FRAME_RECT_LAYERS];
extern rect merged_redraw_rects[MERGED_REDRAW_RECTS_MAX];
extern int8_t redraw_rect_count;
extern uint16_t frame_buffer_camera_headings[2];
extern uint16_t last_rendered_camera_heading;
extern uint8_t full_redraw_frames_remaining;

// Set at start-up; the race set-up copies it into slow_video_mgmt_copy.
extern uint16_t slow_video_mgmt;

void race_view_pending_reset();
