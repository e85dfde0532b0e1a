// SPDX-License-Identifier: GPL-2.0-or-later
// The small pictures drawn over the race view: the in-race texts and arrows,
// the windshield crack after a crash and the water rising after the car sank
// (in-car view), the frame-rate and render-time lines, the two-second
// high-resolution status line, and the timing samples that feed them.
#pragma once

#include <cstdint>

#include "runtime/rect.h"

constexpr int RENDER_TIME_SAMPLES = 100;
constexpr uint64_t RENDER_TIME_SAMPLE_CAP = 65535000000ull; // ns
constexpr int KEENSCAN_STATUS_CHARS = 20;
constexpr int KEENSCAN_STATUS_WORD_CHARS = 6;
// Real-time ticks (1/100 s) the status line stays, and after which an idle
// frame-rate reading is dropped.
constexpr int32_t KEENSCAN_STATUS_TICKS = 200;
constexpr uint32_t FPS_SAMPLE_TICKS = 100;
// Frame rates shown in the warning colour below these.
constexpr uint16_t FPS_WARN_CLASSIC = 20;
constexpr uint16_t FPS_WARN_KEENSCAN = 60;
constexpr uint8_t FPS_COLOUR_WARN = 4;
constexpr uint8_t FPS_COLOUR_GOOD = 2;
// The crack lines' heights are given on this scale.
constexpr int16_t CRACK_HEIGHT_SCALE = 200;
constexpr int16_t CRACK_LINE_BYTES = 8;
// Replay-name lines: at most this many characters, 8 pixels each.
constexpr int16_t OVERLAY_LINE_CHARS = 38;
constexpr int16_t OVERLAY_LINE_CHARS_BESIDE_FPS = 28;
constexpr int16_t OVERLAY_LINE_CHARS_BESIDE_STATUS = 18;

extern rect rect_ingame_text;

extern uint64_t render_time_samples[RENDER_TIME_SAMPLES];
extern uint16_t render_time_next;
extern uint16_t render_time_count;
extern uint64_t render_time_sum;

extern uint8_t fps_display_enabled;
extern uint8_t fps_sample_started;
extern uint32_t fps_sample_start;
extern uint16_t fps_sample_frames;
extern uint16_t fps_sample_value;
extern uint32_t fps_last_presented;

extern char keenscan_status_text[KEENSCAN_STATUS_CHARS];
extern uint8_t keenscan_status_active;
extern int32_t keenscan_status_start;
extern uint8_t keenscan_status_expired_pending;
extern uint8_t keenscan_status_clear_frames;

extern uint8_t fps_present_pending;
extern rect fps_present_bounds;

// The two overlay areas (depend on the current font's glyph height), and the
// status line's area when it is drawn at (x, y).
rect frame_fps_area();
rect frame_status_area();
rect frame_status_area_at(int16_t x, int16_t y);

// Status line and frame-rate overlay.
void frame_keenscan_show_status(const char* word);
uint16_t frame_status_overlay_active();
uint16_t frame_display_overlay_active();
uint16_t frame_status_expire_idle();
uint16_t frame_fps_expire_idle();
rect frame_status_draw_text();
// As frame_status_draw_text, the line at (x, y): for a screen whose own texts
// lie where the line usually is.
rect frame_status_draw_text_at(int16_t x, int16_t y);
rect frame_fps_draw_text();
void frame_fps_reset();
void frame_fps_record_presented();
void frame_render_timing_reset();
void frame_render_timing_record(uint64_t ns);
void frame_fps_present_roof();

// Race texts and effects; each returns the area it drew (rect_ingame_text).
rect draw_ingame_text();
rect init_crak(int16_t ticks, int16_t view_top, int16_t view_height);
rect do_sinking(int16_t ticks, int16_t view_top, int16_t view_height);

void race_overlays_reset();
