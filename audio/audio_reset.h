// SPDX-License-Identifier: GPL-2.0-or-later
// Program-start values of every sound-layer global; a global added to a sound
// module gets its line here. Also frees what the output holds.
#pragma once

void audio_reset();
