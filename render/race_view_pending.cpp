// Stand-ins for the presentation's redraw bookkeeping (see the header);
// program-start values.
#include "render/race_view_pending.h"

uint8_t frame_rect_change_flags[FRAME_RECT_LAYERS];
rect merged_redraw_rects[MERGED_REDRAW_RECTS_MAX];
int8_t redraw_rect_count;
uint16_t frame_buffer_camera_headings[2];
uint16_t last_rendered_camera_heading;
uint8_t full_redraw_frames_remaining;
uint16_t slow_video_mgmt;

void race_view_pending_reset()
{
    for (uint8_t& f : frame_rect_change_flags) f = 0;
    for (rect& r : merged_redraw_rects) r = rect{};
    redraw_rect_count = 0;
    frame_buffer_camera_headings[0] = frame_buffer_camera_headings[1] = 0;
    last_rendered_camera_heading = 0;
    full_redraw_frames_remaining = 0;
    slow_video_mgmt = 0;
}
