// SPDX-License-Identifier: GPL-2.0-or-later
// Seeded scenes of every 2D primitive of the classic renderer, hashed. The
// golden hashes guard stability (the same scene gives the same picture in the
// plain and the sanitizer build, and after a change that should not move a
// pixel); they say nothing about fidelity to the DOS program. Regenerate them
// only with scripts/regen_render_goldens.sh and review why they moved.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "kit/render_kit.h"
#include "render/line_draw.h"
#include "render/polygon_raster.h"
#include "render/rle_blit.h"
#include "render/shape_blit.h"
#include "render/sphere_wheel.h"
#include "tests/render/render_scene_golden.h"

namespace {

// A portable generator, so the scenes do not depend on the standard library.
struct scene_random {
    uint32_t state;
    int32_t next(int32_t lo, int32_t hi) // lo..hi inclusive
    {
        state = state * 1103515245u + 12345u;
        return lo + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
    }
};

int16_t i16(int32_t v) { return static_cast<int16_t>(v); }

// The order in which a call's arguments are evaluated is the compiler's choice
// (GCC goes right to left, clang left to right), so no call here takes two
// draws: each value is named first, in the order the recorded scenes drew it.
void draw_random_scene(uint32_t seed, const uint8_t* plain, const uint8_t* packed)
{
    scene_random r{seed};
    for (int i = 0; i < 60; ++i) {
        const int kind = r.next(0, 9);
        const uint16_t colour = r.next(0, 9) == 0 ? GRILLE_COLOUR : static_cast<uint16_t>(r.next(1, 250));
        if (kind <= 1) {
            const int16_t y2 = i16(r.next(-200, 400)), x2 = i16(r.next(-200, 520));
            const int16_t y1 = i16(r.next(-200, 400)), x1 = i16(r.next(-200, 520));
            preRender_line(x1, y1, x2, y2, colour);
        } else if (kind <= 5) {
            screen_point pts[10];
            const int n = r.next(3, 10);
            const int cx = r.next(-50, 370), cy = r.next(-50, 250);
            for (int k = 0; k < n; ++k) pts[k] = {i16(cx + r.next(-90, 90)), i16(cy + r.next(-90, 90))};
            switch (kind) {
            case 2: preRender_default(colour, i16(n), pts); break;
            case 3: preRender_default_alt(colour, i16(n), pts); break;
            case 4: preRender_patterned(static_cast<uint16_t>(r.next(0, 0xFFFF)), colour, i16(n), pts); break;
            default: {
                const uint16_t colour2 = static_cast<uint16_t>(r.next(1, 250));
                preRender_two_color(static_cast<uint16_t>(r.next(0, 0xFFFF)), colour, colour2, i16(n), pts);
                break;
            }
            }
        } else if (kind == 6) {
            const int16_t radius = i16(r.next(0, 200)), y = i16(r.next(-40, 240)), x = i16(r.next(-40, 360));
            preRender_sphere(x, y, radius, colour);
        } else if (kind == 7) {
            const int16_t x = i16(r.next(-20, 340)), y = i16(r.next(-20, 220));
            const screen_point pts[4] = {{x, y}, {i16(x + r.next(-30, 30)), i16(y + r.next(-30, 30))},
                                         {i16(x + r.next(-30, 30)), i16(y + r.next(-30, 30))},
                                         {i16(x + r.next(-8, 8)), i16(y + r.next(-8, 8))}};
            const uint16_t c3 = static_cast<uint16_t>(r.next(1, 250)), c2 = static_cast<uint16_t>(r.next(1, 250));
            preRender_wheel(pts, WHEEL_RIM_SCALE, colour, c2, c3);
        } else if (kind == 8) {
            const uint16_t plain_mode = static_cast<uint16_t>(r.next(0, 3));
            const int16_t plain_y = i16(r.next(-40, 210)), plain_x = i16(r.next(-40, 330));
            sprite_putimage_at(plain, plain_x, plain_y, plain_mode);
            const uint16_t packed_mode = static_cast<uint16_t>(r.next(0, 2));
            const int16_t packed_y = i16(r.next(-40, 210)), packed_x = i16(r.next(-40, 330));
            shape2d_render_rle_clipped(packed, packed_x, packed_y, packed_mode);
        } else {
            const uint16_t c3 = static_cast<uint16_t>(r.next(1, 250)), c2 = static_cast<uint16_t>(r.next(1, 250));
            const int16_t h = i16(r.next(2, 40)), w = i16(r.next(2, 60)), y = i16(r.next(-10, 180)), x = i16(r.next(-10, 300));
            draw_beveled_border(x, y, w, h, colour, c2, c3, GRILLE_COLOUR);
        }
    }
}

TEST(RenderSceneGolden, ScenesHashAsRecorded)
{
    render_kit_fresh();
    std::vector<uint8_t> px(37 * 23);
    scene_random r{7};
    for (auto& v : px) v = static_cast<uint8_t>(r.next(0, 3) == 0 ? 255 : r.next(0, 12));
    const uint8_t* plain = make_plain_shape(37, 23, px);
    const uint8_t* packed = make_rle_shape(37, 23, rle_encode(px));
    sprite* w = sprite_make_wnd(320, 200);
    const bool print = std::getenv("MOLTAVEX_PRINT_RENDER_GOLDENS") != nullptr;
    for (size_t i = 0; i < std::size(RENDER_SCENE_GOLDEN); ++i) {
        window_fill(w, 0);
        sprite_select_target(w);
        if (i % 2 == 1) sprite_set_target_clip_bounds(37, 283, 21, 170);
        draw_random_scene(static_cast<uint32_t>(1000 + i), plain, packed);
        const uint32_t h = window_hash(w);
        if (print) std::printf("golden %zu 0x%08" PRIx32 "\n", i, h);
        EXPECT_EQ(h, RENDER_SCENE_GOLDEN[i]) << "scene " << i;
    }
    EXPECT_EQ(sprite_row_misses, 0u);
}

} // namespace
