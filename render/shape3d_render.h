// SPDX-License-Identifier: GPL-2.0-or-later
// The render pass over the primitive queue: every record in draw order handed
// to the 8-bit rasterizers with its colours and fill from the material lists
// (ghost records as grilles), the legacy render stack's words written on the
// way; or, on a high-resolution target, the high-resolution scene in one batch.
#pragma once

#include <cstdint>

// Paints the queue into drawing_sprite and empties it.
void shape3d_render_queued_primitives();
