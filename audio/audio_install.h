// SPDX-License-Identifier: GPL-2.0-or-later
// Installs the sound layer into the hook tables of the layers below it: the
// timer's 10 ms render and music follow-up, Shift+F10, the process-exit
// release, the loaders of songs, voices and effects with the song start, and
// the simulation's engine feed, crash sound and wheel events.
#pragma once

void audio_install_hooks();
