// SPDX-License-Identifier: GPL-2.0-or-later
// The runtime layer's one reset: every runtime global back to its value at
// program start (memory manager, fatal-error state, hooks, files being loaded,
// timing words, math scratch, projection, random generators, shared words).
#pragma once

void runtime_reset();
