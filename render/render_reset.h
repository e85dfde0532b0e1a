// SPDX-License-Identifier: GPL-2.0-or-later
// Program-start values of every render-layer global; the test kit's fresh
// program calls it after the lower layers' resets.
#pragma once

void render_reset();
