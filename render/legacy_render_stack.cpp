// The armed state of the legacy render stack and the values each write site
// stores. The offsets and constants are the DOS renderer's stack layout.
#include "render/legacy_render_stack.h"

#include "render/line_setup.h"
#include "simulation/car_motion_state.h"
#include "simulation/player_tick.h"

int16_t* legacy_render_wheel_headings;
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
constexpr int CRACK_WORDS_FAST = 8;

int16_t word(const line_setup* s, int n) { return static_cast<int16_t>(line_setup_word(s, n)); }

} // namespace

void shape3d_set_legacy_render_stack(int16_t* words, uint16_t frame_pointer, uint16_t code_segment,
                                     const legacy_render_context* ctx)
{
    legacy_render_wheel_headings = words;
    legacy_render_polygon_frame_pointer = frame_pointer;
    legacy_render_polygon_code_segment = code_segment;
    legacy_opponent_render_context = ctx != nullptr ? *ctx : legacy_render_context{};
    legacy_render_player_headings_active = (words != nullptr && words == legacy_execution_residue) ? 1 : 0;
}

void shape3d_retain_legacy_skybox_horizon(int16_t v)
{
    if (int16_t* o = legacy_opponent_render_context.words) o[0] = v;
}

void shape3d_retain_legacy_skybox_rect(const int16_t r[3])
{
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
            wh[0] = drawn != 0 ? static_cast<int16_t>(static_cast<uint16_t>(cs + CRACK_LINE_RETURN_OFFSET)) : v;
            wh[1] = static_cast<int16_t>(static_cast<uint16_t>(legacy_render_polygon_frame_pointer - CRACK_LINE_FRAME_DEPTH));
            wh[2] = word(s, 0);
            wh[3] = word(s, 1);
        }
    }
    if (int16_t* o = legacy_opponent_render_context.words)
        for (int i = 0; i < LEGACY_RENDER_WORDS; ++i) o[i] = word(s, n + i);
}

void legacy_render_stack_reset()
{
    legacy_render_wheel_headings = nullptr;
    legacy_opponent_render_context = legacy_render_context{};
    legacy_render_polygon_frame_pointer = 0;
    legacy_render_polygon_code_segment = 0;
}
