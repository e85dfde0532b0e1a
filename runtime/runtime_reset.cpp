// SPDX-License-Identifier: GPL-2.0-or-later
// Program-start values of every runtime global. A global added to a runtime
// module gets its line here.
#include "runtime/runtime_reset.h"

#include <cstring>

#include "platform/dos_file.h"
#include "runtime/fatal.h"
#include "runtime/file_load.h"
#include "runtime/fixed_math.h"
#include "runtime/game_timing.h"
#include "runtime/legacy_data_words.h"
#include "runtime/mmgr.h"
#include "runtime/projection_state.h"
#include "runtime/random.h"
#include "runtime/resource_file.h"
#include "runtime/runtime_hooks.h"
#include "runtime/vector_helpers.h"
#include "runtime/video_geometry.h"

namespace {
// Clears any global of trivial layout, whether scalar, array or struct, over its full size.
template <typename T> void zero(T& value) { std::memset(&value, 0, sizeof value); }
} // namespace

void runtime_reset()
{
    fatal_reset();
    mmgr_reset();
    runtime_hooks_reset();
    legacy_data_words_reset();

    zero(g_find);
    zero(g_path_buf);
    // A function pointer, put back to the plain DOS file write so that any replacement made since
    // start-up is undone.
    file_save_write_piece = dos_file_write;
    g_is_busy = 0;
    voicefileptr = nullptr;
    songfileptr = nullptr;
    is_audioloaded = 0;
    // The language letter put in front of three-character text ids by the text lookups.
    textresprefix = 'e';

    timer_wait_target = 0;
    slow_timer_deadline_high = 0;
    slow_timer_deadline_low = 0;

    zero(math_mat_x_rot);
    zero(math_mat_y_rot);
    zero(math_mat_z_rot);
    zero(math_mat_rot_temp);
    vector_saved_z_high = 0;
    vector_saved_z_low = 0;

    // The centre starts at fixed coordinates and both focal lengths start at 0. With focal 0,
    // project_axis computes p = 0, so any point with z > 0 lands exactly on the centre until the
    // focal lengths are set.
    projection_center_x = 160;
    projection_center_y = 100;
    projection_focal_length_x = 0;
    projection_focal_length_y = 0;
    zero(select_rect_rc);
    direction_sector_sine = 0;
    direction_sector_cosine = 0;
    // These four values match the static start-up values in video_geometry.cpp, so a reset leaves
    // the same state as program start.
    video_shape_width_scale = 1;
    video_x_alignment = 1;
    video_x_alignment_mask = -1;
    video_buffer_height_divisor = 1;

    zero(g_tobalrandom_seed);
    // Unlike the seed zeroed above, this seed starts at 1.
    legacy_rand_seed = 1;
}
