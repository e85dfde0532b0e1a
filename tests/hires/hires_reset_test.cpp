// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution layer's reset after a test used it: the mode on at
// scale 2, the worker pool running a batch, a screen picture drawn (surfaces
// and their overlay), the picture composed, a window forgotten, a failing
// allocator installed; every global of the layer is back as at program start
// and the mode off.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "kit/hires_kit.h"
#include "kit/reset_check.h"
#include "platform/platform_hooks.h"
#include "render/window_pool.h"

namespace {

class HiresReset : public ::testing::Test {
protected:
    void TearDown() override { hires_kit_set_workers(nullptr); }
};

TEST_F(HiresReset, PutsBackEveryGlobalOfTheLayerAndSwitchesTheModeOff)
{
    hires_kit_fresh();
    hires_set_render_scale(2);
    hires_kit_set_workers("3");
    ASSERT_EQ(render_workers_count(), 3);
    render_workers_run(5, [](void*, int32_t) {}, nullptr);
    fill_screen_polygon();
    sprite* window = sprite_make_wnd(32, 16);
    window_fill(window, 5);
    const std::array<uint32_t, 256> palette = hires_kit_palette();
    std::vector<uint32_t> pixels(static_cast<size_t>(hires_render_width()) * hires_render_height());
    platform_hooks.hires_copy_framebuffer_argb(hires_kit_vga(), palette.data(), pixels.data(), hires_render_width() * 4);
    sprite_free_wnd(window);
    hires_kit_failing_allocator::install(1 << 30, 0);

    kit_expect_reset_puts_back("hires", hires_reset, 8);
    EXPECT_EQ(hires_enabled(), 0);
}

} // namespace
