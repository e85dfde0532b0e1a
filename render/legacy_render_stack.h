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

void legacy_render_stack_reset();
