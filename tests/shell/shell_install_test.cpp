// What the front end's installer connects across the layers: the render time
// the video layer measures reaches the frame-rate overlay's samples (and its
// shut-down clears them), and a fatal error draws its message on the screen,
// not into the window that was the drawing target.
#include <gtest/gtest.h>

#include <cstdio>

#include "kit/fresh_program.h"
#include "platform/clock.h"
#include "platform/dos_runtime.h"
#include "platform/video.h"
#include "render/drawing_target.h"
#include "render/race_overlays.h"
#include "render/window_pool.h"
#include "runtime/fatal.h"
#include "runtime/mmgr.h"
#include "shell/shell_install.h"
#include "shell/shell_reset.h"

namespace {

class ShellInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_fresh_program();
        shell_reset();
        shell_install_hooks();
    }
    void TearDown() override { sdl3_video_shutdown(); }
};

// The tenths of a millisecond the overlay's second line shows.
uint64_t shown_tenths() { return (render_time_sum / render_time_count + 50000u) / 100000u; }

TEST_F(ShellInstallTest, MeasuredFramesReachTheRenderTimeLine)
{
    setenv("MOLTAVEX_VSYNC", "0", 1);
    clock_use_virtual(1000);
    dos_video_set_mode_13h();
    for (const uint64_t ns : {7000000ull, 9000000ull}) {
        sdl3_video_begin_track_frame(0);
        clock_virtual_advance_ns(ns);
        sdl3_video_end_frame();
    }
    ASSERT_EQ(render_time_count, 2);
    EXPECT_EQ(shown_tenths(), 80u) << "8.0ms";
    // Closing the window starts the statistics afresh.
    sdl3_video_shutdown();
    EXPECT_EQ(render_time_count, 0);
    EXPECT_EQ(render_time_sum, 0u);
}

// An exit handler reports where the message went.
void report_target() { std::fputs(drawing_sprite.bitmap.seg == screen_sprite.bitmap.seg ? "[screen]" : "[window]", stderr); }

TEST_F(ShellInstallTest, FatalErrorsDrawOnTheScreen)
{
    EXPECT_EXIT(
        {
            sdl3_batch_mode = 1;
            mmgr_init_conventional_arena();
            full_data_initialize();
            sprite_select_target(sprite_make_wnd(32, 8));
            add_exit_handler(report_target);
            fatal_error("bad;");
        },
        ::testing::ExitedWithCode(1), "^bad;\\[screen\\]bad;$");
}

} // namespace
