// Stand-ins for the race view's dirty-rectangle pages and detail settings,
// which the race frame's own modules (being written beside this one) own. The
// sky and the overlays use them; this pair goes away when those arrive, with
// the same names and types.
#pragma once

#include <cstdint>

#include "runtime/rect.h"

constexpr int FRAME_RECT_LAYERS = 15;
constexpr int FRAME_LAYER_TEXTS = 0;
constexpr int FRAME_LAYER_SKY = 5;
constexpr int MERGED_REDRAW_RECTS_MAX = 48;

extern rect frame_layer_rects[FRAME_RECT_LAYERS];
extern rect frame_rects_page0[FRAME_RECT_LAYERS];
extern rect frame_rects_page1[FRAME_RECT_LAYERS];
extern rect* active_frame_rects;
extern uint8_t frame_rect_change_flags[FRAME_RECT_LAYERS];
extern rect merged_redraw_rects[MERGED_REDRAW_RECTS_MAX];
extern int8_t redraw_rect_count;
extern uint16_t frame_buffer_camera_headings[2];
extern uint16_t last_rendered_camera_heading;
extern uint8_t full_redraw_frames_remaining;

// Set at start-up by the benchmark, later by the options.
extern uint8_t detail_level;
extern uint8_t keenscan_enabled;
extern uint16_t video_uses_page_flipping;
extern uint16_t slow_video_mgmt;

// Only in dirty-rectangle mode: in both pages layer 0 becomes the whole
// screen and layers 1..14 empty, so the next presentation repaints the view.
void init_rect_arrays();

void race_view_pending_reset();
