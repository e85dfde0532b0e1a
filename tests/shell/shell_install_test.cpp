// SPDX-License-Identifier: GPL-2.0-or-later
// What the front end's installer connects across the layers: every entry of
// every layer's hook table is the one the game means to use, the render time
// the video layer measures reaches the frame-rate overlay's samples (and its
// shut-down clears them), and a fatal error draws its message on the screen,
// not into the window that was the drawing target.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_hooks.h"
#include "kit/fresh_program.h"
#include "platform/platform_hooks.h"
#include "platform/clock.h"
#include "platform/dos_runtime.h"
#include "platform/video.h"
#include "render/drawing_target.h"
#include "render/race_overlays.h"
#include "render/render_hooks.h"
#include "render/window_pool.h"
#include "runtime/fatal.h"
#include "runtime/file_load.h"
#include "runtime/mmgr.h"
#include "runtime/runtime_hooks.h"
#include "shell/shell_install.h"
#include "shell/shell_reset.h"
#include "simulation/simulation_hooks.h"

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

// --- every hook entry of every layer ---------------------------------------

// What the game's installer must leave in one entry of a hook table.
enum class wanted {
    installed,  // a front end's own entry, not the default
    default_,   // the default is what the game uses (the note says why)
};

struct hook_entry {
    const char* name;
    size_t offset, size, align;
    wanted want;
    const char* note;  // why the default stays
};

#define HOOK(table, member, want, note) \
    hook_entry { #member, offsetof(table, member), sizeof(table::member), alignof(decltype(table::member)), want, note }

constexpr wanted INSTALLED = wanted::installed;
constexpr wanted DEFAULT = wanted::default_;
constexpr const char* MIRROR_WHEN_ON = "the mirror is installed while the high-resolution mode is on";
constexpr const char* TESTS_ONLY = "tests install it";

// Checks one table after the installer ran against its defaults: the entries
// listed in declaration order cover the whole table (a new entry must be
// listed here), none is null, and each installed one differs from its default.
void check_table(const char* table_name, const void* live, const void* defaults, size_t table_size,
                 size_t table_align, const std::vector<hook_entry>& entries)
{
    const auto* now = static_cast<const uint8_t*>(live);
    const auto* def = static_cast<const uint8_t*>(defaults);
    size_t end = 0;
    for (const hook_entry& e : entries) {
        const size_t expected = (end + e.align - 1) / e.align * e.align;
        EXPECT_EQ(e.offset, expected) << table_name << "." << e.name << ": an entry before it is not listed";
        end = e.offset + e.size;
        if (e.want == INSTALLED) {
            EXPECT_NE(std::memcmp(now + e.offset, def + e.offset, e.size), 0)
                << table_name << "." << e.name << " is still the default";
        } else {
            EXPECT_EQ(std::memcmp(now + e.offset, def + e.offset, e.size), 0)
                << table_name << "." << e.name << " should stay the default: " << e.note;
        }
    }
    EXPECT_EQ((end + table_align - 1) / table_align * table_align, table_size)
        << table_name << ": entries after the last listed one are not listed";
}

// Pointer entries are never null; the flags are bytes and the loader table
// an array (each element checked here).
void check_no_null_pointer(const char* table_name, const void* live, const hook_entry& e)
{
    const auto* at = static_cast<const uint8_t*>(live) + e.offset;
    for (size_t i = 0; i + sizeof(void*) <= e.size; i += sizeof(void*)) {
        void* p;
        std::memcpy(&p, at + i, sizeof p);
        EXPECT_NE(p, nullptr) << table_name << "." << e.name << " (pointer " << i / sizeof(void*) << ")";
    }
}

TEST_F(ShellInstallTest, EveryHookEntryOfEveryLayerIsTheIntendedOne)
{
    using P = platform_hook_table;
    const std::vector<hook_entry> platform = {
        HOOK(P, audio_update, INSTALLED, ""),
        HOOK(P, music_sync, INSTALLED, ""),
        HOOK(P, music_toggle, INSTALLED, ""),
        HOOK(P, parse_key, INSTALLED, ""),
        HOOK(P, input_script_step, DEFAULT, TESTS_ONLY),
        HOOK(P, audio_shutdown, INSTALLED, ""),
        HOOK(P, hires_enabled, INSTALLED, ""),
        HOOK(P, hires_render_width, INSTALLED, ""),
        HOOK(P, hires_render_height, INSTALLED, ""),
        HOOK(P, hires_generation, INSTALLED, ""),
        HOOK(P, hires_forget, INSTALLED, ""),
        HOOK(P, hires_set_render_scale, INSTALLED, ""),
        HOOK(P, hires_shutdown, INSTALLED, ""),
        HOOK(P, hires_copy_framebuffer_argb, INSTALLED, ""),
        HOOK(P, hires_copy_framebuffer_argb_part, INSTALLED, ""),
        HOOK(P, hires_take_changes, INSTALLED, ""),
        HOOK(P, frame_adaptive_preset, INSTALLED, ""),
        HOOK(P, frame_adaptive_record, INSTALLED, ""),
        HOOK(P, frame_render_timing_record, INSTALLED, ""),
        HOOK(P, frame_render_timing_reset, INSTALLED, ""),
    };
    using R = runtime_hook_table;
    const std::vector<hook_entry> runtime = {
        HOOK(R, fatal_error_v, DEFAULT, "the game's fatal error is the default (the replay-dump tool has its own)"),
        HOOK(R, select_screen, INSTALLED, ""),
        HOOK(R, file_read_error_format, DEFAULT, "the game's messages are the defaults"),
        HOOK(R, file_write_error_format, DEFAULT, "the game's messages are the defaults"),
        HOOK(R, file_size_error_format, DEFAULT, "the game's messages are the defaults"),
        HOOK(R, invalid_pack_type_error_format, DEFAULT, "the game's messages are the defaults"),
        HOOK(R, hires_forget_range, INSTALLED, ""),
        HOOK(R, show_disk_error_dialog, INSTALLED, ""),
        HOOK(R, resource_load_no_retry, DEFAULT, "0: the game retries (the replay-dump tool sets it)"),
        HOOK(R, resource_type_loaders, INSTALLED, "each type below"),
        HOOK(R, init_audio_resources, INSTALLED, ""),
        HOOK(R, load_audio_finalize, INSTALLED, ""),
    };
    using S = simulation_hook_table;
    const std::vector<hook_entry> simulation = {
        HOOK(S, audio_carstate, INSTALLED, ""),
        HOOK(S, crash_sound, INSTALLED, ""),
        HOOK(S, result_mirror_off, DEFAULT, "0: the game keeps the results mirror"),
        HOOK(S, audio_play_car_events, INSTALLED, ""),
        HOOK(S, car_available, INSTALLED, ""),
    };
    using D = render_hook_table;
    const std::vector<hook_entry> render = {
        HOOK(D, hires_write, DEFAULT, MIRROR_WHEN_ON),
        HOOK(D, hires_write_run, DEFAULT, MIRROR_WHEN_ON),
        HOOK(D, hires_raster, DEFAULT, MIRROR_WHEN_ON),
        HOOK(D, hires_forget, INSTALLED, ""),
        HOOK(D, mouse_draw_opaque_check, INSTALLED, ""),
        HOOK(D, mouse_draw_transparent_check, INSTALLED, ""),
        HOOK(D, hires_enabled, INSTALLED, ""),
        HOOK(D, hires_begin, INSTALLED, ""),
        HOOK(D, hires_end, INSTALLED, ""),
        HOOK(D, shape3d_hires_reset, INSTALLED, ""),
        HOOK(D, shape3d_hires_set_model_scale, INSTALLED, ""),
        HOOK(D, shape3d_hires_begin_shape, INSTALLED, ""),
        HOOK(D, shape3d_hires_set_shadow_receiver, INSTALLED, ""),
        HOOK(D, shape3d_hires_queue, INSTALLED, ""),
        HOOK(D, shape3d_hires_clip_flags, INSTALLED, ""),
        HOOK(D, shape3d_hires_polygon_visible, INSTALLED, ""),
        HOOK(D, shape3d_hires_update_bounds, INSTALLED, ""),
        HOOK(D, shape3d_hires_ground_begin, INSTALLED, ""),
        HOOK(D, shape3d_hires_batch_begin, INSTALLED, ""),
        HOOK(D, shape3d_hires_render, INSTALLED, ""),
        HOOK(D, shape3d_hires_batch_end, INSTALLED, ""),
        HOOK(D, shape3d_hires_shadows_begin, INSTALLED, ""),
        HOOK(D, shape3d_hires_shadow_car, INSTALLED, ""),
        HOOK(D, shape3d_hires_shadow_model, INSTALLED, ""),
        HOOK(D, shape3d_hires_shadow_models_reset, INSTALLED, ""),
        HOOK(D, shape3d_hires_shadows_active, INSTALLED, ""),
        HOOK(D, shape3d_hires_shadow_overlap, INSTALLED, ""),
        HOOK(D, shape3d_hires_shadow_polygon, INSTALLED, ""),
        HOOK(D, shape3d_hires_set_shadow_surface, INSTALLED, ""),
        HOOK(D, shape3d_hires_draw_shadows, INSTALLED, ""),
        HOOK(D, skybox_hires_draw, INSTALLED, ""),
        HOOK(D, skybox_hires_render, INSTALLED, ""),
        HOOK(D, skybox_hires_unload, INSTALLED, ""),
        HOOK(D, skybox_hires_set_palette, INSTALLED, ""),
        HOOK(D, ghost_car_state, INSTALLED, ""),
        HOOK(D, ghost_camera_state, INSTALLED, ""),
        HOOK(D, ghost_car_simd, INSTALLED, ""),
        HOOK(D, ghost_car_material, INSTALLED, ""),
    };
    using A = audio_hook_table;
    const std::vector<hook_entry> audio = {
        HOOK(A, ghost_adjust_camera_motion, INSTALLED, ""),
        HOOK(A, register_written, DEFAULT, TESTS_ONLY),
    };
#undef HOOK
    const struct {
        const char* name;
        const void* live;
        const void* defaults;
        size_t size, align;
        const std::vector<hook_entry>* entries;
    } tables[] = {
        {"platform_hooks", &platform_hooks, &platform_hook_defaults, sizeof(P), alignof(P), &platform},
        {"runtime_hooks", &runtime_hooks, &runtime_hook_defaults, sizeof(R), alignof(R), &runtime},
        {"simulation_hooks", &simulation_hooks, &simulation_hook_defaults, sizeof(S), alignof(S), &simulation},
        {"render_hooks", &render_hooks, &render_hook_defaults, sizeof(D), alignof(D), &render},
        {"audio_hooks", &audio_hooks, &audio_hook_defaults, sizeof(A), alignof(A), &audio},
    };
    for (const auto& t : tables) {
        check_table(t.name, t.live, t.defaults, t.size, t.align, *t.entries);
        for (const hook_entry& e : *t.entries)
            if (e.size >= sizeof(void*)) check_no_null_pointer(t.name, t.live, e);
    }
    // The loaders by resource type: the 2D shapes' (2, 3, 8) and the sound's
    // (4, 5, 6); types 0, 1 and 7 are read by the file layer itself and keep
    // the loader that loads nothing.
    for (int type = 0; type <= RESOURCE_TYPE_LIMIT; ++type) {
        const bool own = type != RESOURCE_TYPE_RAW && type != RESOURCE_TYPE_OPTIONAL && type != RESOURCE_TYPE_PACKED;
        EXPECT_EQ(runtime_hooks.resource_type_loaders[type] != runtime_hook_defaults.resource_type_loaders[type], own)
            << "resource type " << type;
    }
}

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
