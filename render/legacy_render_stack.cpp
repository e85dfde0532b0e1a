// SPDX-License-Identifier: GPL-2.0-or-later
// The armed state of the legacy render stack and the values each write site
// stores. The offsets and constants are the DOS renderer's stack layout.
#include "render/legacy_render_stack.h"

#include "render/line_setup.h"
#include "runtime/fixed_math.h"
#include "runtime/legacy_int.h"
#include "simulation/car_motion_state.h"
#include "simulation/player_tick.h"

// Set only by shape3d_set_legacy_render_stack and cleared by legacy_render_stack_reset. Each write
// site below tests it for null before storing, so a disarmed stack writes nothing.
int16_t* legacy_render_wheel_headings;
// Copied by value when the stack is armed, so the caller's context record need not outlive the
// call. The array its words field points to, though, is written until the next arming or reset.
legacy_render_context legacy_opponent_render_context;
uint16_t legacy_render_polygon_frame_pointer;
uint16_t legacy_render_polygon_code_segment;

namespace {

// Where the crack line's drawing call returned to, from the code segment, and
// the crack routine's frame below the polygon frame.
constexpr uint16_t CRACK_LINE_RETURN_OFFSET = 2508;
constexpr uint16_t CRACK_LINE_FRAME_DEPTH = 80;
// The record words the opponent's words held afterwards: from word 10 with the
// dirty-rectangle copy, from word 8 without it.
constexpr int CRACK_WORDS_SLOW = 10;
// The first of four consecutive record words copied into O0..O3. Slow copies words 10..13, the
// four off-screen counters. Fast copies words 8..11: colour, type, left_before and left_after.
constexpr int CRACK_WORDS_FAST = 8;

// Reads the record's n-th 16-bit word as signed; an index outside the record reads 0.
int16_t word(const line_setup* s, int n) { return static_cast<int16_t>(line_setup_word(s, n)); }

// Return addresses the render pass's drawing calls left, per primitive kind.
constexpr uint16_t RETURN_SOLID_POLYGON = 0x131F;
constexpr uint16_t RETURN_PATTERNED_POLYGON = 0x1348;
constexpr uint16_t RETURN_TWO_COLOUR_POLYGON = 0x13E1;
constexpr uint16_t RETURN_LINE = 0x13FF;
constexpr uint16_t RETURN_WHEEL = 0x145D;
constexpr uint16_t RETURN_SPHERE = 0x1477;
constexpr uint16_t RETURN_POINT = 0x148D;
// The wheel routine's frame below the polygon frame.
constexpr uint16_t WHEEL_FRAME_DEPTH = 50;
// The camera selection's frame below the polygon frame, and the return
// addresses of its rotation calls.
constexpr uint16_t CAMERA_FRAME_DEPTH = 42;
constexpr uint16_t RETURN_CAMERA_ALL_AXES = 0x15FA;
constexpr uint16_t RETURN_CAMERA_TWO_AXES = 0x156A;
constexpr uint16_t RETURN_CAMERA_ROLL = 0x14BA;
constexpr uint16_t RETURN_CAMERA_PITCH = 0x14D3;
constexpr uint16_t RETURN_CAMERA_YAW = 0x1513;
constexpr uint16_t ANGLE_MASK = 0x3FF;

// Keeps the low 16 bits as signed, so address sums wrap as 16-bit values: 0xFFFF + 2 gives 1.
int16_t w16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFFu)); }

// Writes W0..W3 in argument order when armed and nothing otherwise. set_o below does the same for
// O0..O3.
void set_w(int16_t a, int16_t b, int16_t c, int16_t d)
{
    if (int16_t* w = legacy_render_wheel_headings) {
        w[0] = a;
        w[1] = b;
        w[2] = c;
        w[3] = d;
    }
}

void set_o(int16_t a, int16_t b, int16_t c, int16_t d)
{
    if (int16_t* o = legacy_opponent_render_context.words) {
        o[0] = a;
        o[1] = b;
        o[2] = c;
        o[3] = d;
    }
}

int16_t fp() { return static_cast<int16_t>(legacy_render_polygon_frame_pointer); }
int16_t cs() { return static_cast<int16_t>(legacy_render_polygon_code_segment); }

} // namespace

// Stores the pointers and values as given. A null ctx leaves a zeroed context whose null words
// disarm every O write.
void shape3d_set_legacy_render_stack(int16_t* words, uint16_t frame_pointer, uint16_t code_segment,
                                     const legacy_render_context* ctx)
{
    legacy_render_wheel_headings = words;
    legacy_render_polygon_frame_pointer = frame_pointer;
    legacy_render_polygon_code_segment = code_segment;
    legacy_opponent_render_context = ctx != nullptr ? *ctx : legacy_render_context{};
    // The player-headings flag is 1 only when words is non-null and is the simulation's residue
    // array itself.
    legacy_render_player_headings_active = (words != nullptr && words == legacy_execution_residue) ? 1 : 0;
}

void shape3d_retain_legacy_skybox_horizon(int16_t v)
{
    if (int16_t* o = legacy_opponent_render_context.words) o[0] = v;
}

void shape3d_retain_legacy_skybox_rect(const int16_t r[3])
{
    // O0 is left alone, so a horizon stored before survives.
    if (int16_t* o = legacy_opponent_render_context.words) {
        o[1] = r[0];
        o[2] = r[1];
        o[3] = r[2];
    }
}

void shape3d_retain_legacy_skybox_points(const int16_t w[4])
{
    if (int16_t* wh = legacy_render_wheel_headings)
        for (int i = 0; i < LEGACY_RENDER_WORDS; ++i) wh[i] = w[i];
}

void shape3d_retain_legacy_crack_bounds(int16_t a, int16_t b)
{
    if (int16_t* o = legacy_opponent_render_context.words) {
        o[2] = a;
        o[3] = b;
    }
}

void shape3d_retain_legacy_crack_line(const line_setup* s, int16_t v, uint16_t slow, int16_t drawn)
{
    const int n = slow != 0 ? CRACK_WORDS_SLOW : CRACK_WORDS_FAST;
    if (int16_t* wh = legacy_render_wheel_headings) {
        if (slow != 0) {
            for (int i = 0; i < LEGACY_RENDER_WORDS; ++i) wh[i] = word(s, i);
        } else {
            const uint16_t cs = legacy_render_polygon_code_segment;
            // In the fast path W0 is the return address, CS + 2508 wrapped, when the line was
            // drawn, and v otherwise (preRender_crack_line passes y1). W1 is FP - 80, and W2 and
            // W3 are the record's x_fraction and x.
            wh[0] = drawn != 0 ? static_cast<int16_t>(static_cast<uint16_t>(cs + CRACK_LINE_RETURN_OFFSET)) : v;
            wh[1] = static_cast<int16_t>(static_cast<uint16_t>(legacy_render_polygon_frame_pointer - CRACK_LINE_FRAME_DEPTH));
            wh[2] = word(s, 0);
            wh[3] = word(s, 1);
        }
    }
    // O0..O3 are written whether or not W is armed.
    if (int16_t* o = legacy_opponent_render_context.words)
        for (int i = 0; i < LEGACY_RENDER_WORDS; ++i) o[i] = word(s, n + i);
}

void legacy_render_polygon_points(uint32_t record_offset, uint8_t point_count)
{
    if (int16_t* o = legacy_opponent_render_context.words) {
        // The low 16 bits of buffer offset + record offset + 6 + 4 per point. For example, offset
        // 0x100, record 0x20 and 3 points give 0x132. W is untouched.
        o[1] = w16(legacy_opponent_render_context.primitive_buffer_offset + record_offset + 6u + 4u * point_count);
        o[2] = static_cast<int16_t>(legacy_opponent_render_context.primitive_buffer_segment);
    }
}

void legacy_render_solid_polygon(uint16_t left, uint16_t right)
{
    // W0 = R - 1 wrapped, so an R of 0 stores -1.
    set_w(w16(right - 1u), static_cast<int16_t>(left), fp(), static_cast<int16_t>(RETURN_SOLID_POLYGON));
}

void legacy_render_patterned_polygon(uint16_t mask, uint16_t left)
{
    if (int16_t* o = legacy_opponent_render_context.words) o[0] = static_cast<int16_t>(mask);
    if (mask == 0) return;
    set_w(static_cast<int16_t>(left), fp(), static_cast<int16_t>(RETURN_PATTERNED_POLYGON), cs());
}

void legacy_render_two_colour_polygon(uint8_t paint, uint16_t colour2)
{
    // O0 = paint * 2; paint 255 gives 510, which fits.
    if (int16_t* o = legacy_opponent_render_context.words) o[0] = static_cast<int16_t>(paint * 2);
    set_w(fp(), static_cast<int16_t>(RETURN_TWO_COLOUR_POLYGON), cs(), static_cast<int16_t>(colour2));
}

void legacy_render_line(int16_t x0) { set_w(fp(), static_cast<int16_t>(RETURN_LINE), cs(), x0); }

void legacy_render_sphere(int16_t radius, uint16_t right)
{
    int16_t* w = legacy_render_wheel_headings;
    if (w == nullptr) return;
    // The sphere routine's row count, left in W0 only when it is above 1.
    const uint16_t r = static_cast<uint16_t>(radius);
    // d = r + r/16 - r/4 with truncating shifts. Radius 16 gives 16 + 1 - 4 = 13, so W0 is set;
    // radius 1 gives 1, and W0 keeps its old value.
    const int16_t d = as_i16(r + (r >> 4) - (r >> 2));
    if (d > 1) w[0] = w16(right - 1u);
    w[1] = fp();
    w[2] = static_cast<int16_t>(RETURN_SPHERE);
    w[3] = cs();
}

void legacy_render_wheel(uint8_t paint)
{
    // O0 = the wheel-colour base + 2 per paint, wrapped to 16 bits; W3 below is FP - 50.
    if (int16_t* o = legacy_opponent_render_context.words)
        o[0] = w16(legacy_opponent_render_context.wheel_colour_base + 2u * paint);
    set_w(fp(), static_cast<int16_t>(RETURN_WHEEL), cs(), w16(legacy_render_polygon_frame_pointer - WHEEL_FRAME_DEPTH));
}

void legacy_render_point(int16_t stored, int16_t drawn)
{
    set_w(stored, drawn, fp(), static_cast<int16_t>(RETURN_POINT));
}

void legacy_render_camera(uint16_t roll, uint16_t pitch, uint16_t yaw)
{
    // Only O0..O3 are written; W is never touched, and nothing happens while O is disarmed.
    if (legacy_opponent_render_context.words == nullptr) return;
    // An angle counts only when its low 10 bits are nonzero, so 1024 acts like 0.
    const int rn = (roll & ANGLE_MASK) != 0 ? 1 : 0;
    const int pn = (pitch & ANGLE_MASK) != 0 ? 1 : 0;
    const int yn = (yaw & ANGLE_MASK) != 0 ? 1 : 0;
    const int16_t frame = w16(legacy_render_polygon_frame_pointer - CAMERA_FRAME_DEPTH);
    // Each single-axis case stores the sine and cosine of the negated angle, wrapped to 16 bits.
    auto sin_of = [](uint16_t a) { return sin_fast(as_u16(-static_cast<int32_t>(a))); };
    auto cos_of = [](uint16_t a) { return cos_fast(as_u16(-static_cast<int32_t>(a))); };
    if (rn != 0 && (pn != 0 || yn != 0)) {
        // Roll with another angle gives flag 5 (roll and yaw), 6 (roll and pitch) or 7 (all
        // three). Only 7 takes the all-axes return.
        const int flags = 4 + 2 * pn + yn;
        set_o(static_cast<int16_t>(flags), frame,
              static_cast<int16_t>(flags == 7 ? RETURN_CAMERA_ALL_AXES : RETURN_CAMERA_TWO_AXES), cs());
    } else if (rn == 0 && pn != 0 && yn != 0) {
        // Pitch and yaw without roll store flag 3 with the two-axes return.
        set_o(3, frame, static_cast<int16_t>(RETURN_CAMERA_TWO_AXES), cs());
    } else if (rn != 0) {
        set_o(sin_of(roll), cos_of(roll), frame, static_cast<int16_t>(RETURN_CAMERA_ROLL));
    } else if (pn != 0) {
        set_o(sin_of(pitch), cos_of(pitch), frame, static_cast<int16_t>(RETURN_CAMERA_PITCH));
    } else if ((yaw & 0xFFu) != 0) {
        set_o(sin_of(yaw), cos_of(yaw), frame, static_cast<int16_t>(RETURN_CAMERA_YAW));
    }
    // DOS quirk: a yaw of 256, 512 or 768 alone took the quarter-turn
    // matrices and left the words as they were.
}

void legacy_render_stack_reset()
{
    // Disarms both word sets and zeroes FP, CS and the context's addresses.
    legacy_render_wheel_headings = nullptr;
    legacy_opponent_render_context = legacy_render_context{};
    legacy_render_polygon_frame_pointer = 0;
    legacy_render_polygon_code_segment = 0;
}
