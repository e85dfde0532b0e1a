// SPDX-License-Identifier: GPL-2.0-or-later
// The legacy render stack: when the frame-dump tool arms it, drawing steps
// store the 16-bit values the DOS renderer left behind in memory into words the
// tool passes in (W0..W3 and, through the context, O0..O3). This module owns the
// armed state and the values; drawing code makes one call per write site. In
// the game nothing is armed and nothing is written.
#pragma once

#include <cstdint>

struct line_setup;

constexpr int LEGACY_RENDER_WORDS = 4; // W0..W3, and O0..O3

// The context part of the stack (the opponent's words and the legacy
// addresses of the primitive buffer and the wheel-colour table).
struct legacy_render_context {
    int16_t* words; // O0..O3: four words, or null (disarmed)
    uint16_t primitive_buffer_offset;
    uint16_t primitive_buffer_segment;
    uint16_t wheel_colour_base;
    uint16_t reserved;
};

extern int16_t* legacy_render_wheel_headings; // W0..W3: four words, or null
extern legacy_render_context legacy_opponent_render_context;
extern uint16_t legacy_render_polygon_frame_pointer; // FP
extern uint16_t legacy_render_polygon_code_segment;  // CS

// Arms the stack (null words or context disarm those parts); the simulation
// takes the words as its residue exactly when words is legacy_execution_residue.
// Only the frame-dump tool calls it.
void shape3d_set_legacy_render_stack(int16_t* words, uint16_t frame_pointer, uint16_t code_segment,
                                     const legacy_render_context* ctx);

// Retention calls of the drawing code; each does nothing while its words are unset.
void shape3d_retain_legacy_skybox_horizon(int16_t v);
void shape3d_retain_legacy_skybox_rect(const int16_t r[3]);
void shape3d_retain_legacy_skybox_points(const int16_t w[4]);
void shape3d_retain_legacy_crack_bounds(int16_t a, int16_t b);
// After a windshield crack line: slow is the dirty-rectangle mode, drawn 1 when
// the line's set-up returned 0 with a positive count.
void shape3d_retain_legacy_crack_line(const line_setup* s, int16_t v, uint16_t slow, int16_t drawn);

// --- the render pass's words, one call per primitive kind ---
// L and R are the 3D clip columns of the drawing target.
// 1 while W0..W3 are set.
inline bool legacy_render_words_armed() { return legacy_render_wheel_headings != nullptr; }
// A polygon's points were copied from the record at record_offset: O1, O2.
void legacy_render_polygon_points(uint32_t record_offset, uint8_t point_count);
void legacy_render_solid_polygon(uint16_t left, uint16_t right);
// O0 = mask; W only when the mask draws (nonzero).
void legacy_render_patterned_polygon(uint16_t mask, uint16_t left);
void legacy_render_two_colour_polygon(uint8_t paint, uint16_t colour2);
void legacy_render_line(int16_t x0);
void legacy_render_sphere(int16_t radius, uint16_t right);
void legacy_render_wheel(uint8_t paint);
// stored: the record's storage index, drawn: its place in the draw order,
// each less the ghost records before it.
void legacy_render_point(int16_t stored, int16_t drawn);
// The camera words that the camera selection leaves (O0..O3), from the
// angles as passed to it.
void legacy_render_camera(uint16_t roll, uint16_t pitch, uint16_t yaw);

void legacy_render_stack_reset();
