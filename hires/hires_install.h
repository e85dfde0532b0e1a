// SPDX-License-Identifier: GPL-2.0-or-later
// Installs the high-resolution layer into the hook tables of the layers below
// it: the 2D mirror, the frame, the 3D scene and the sky of the classic
// renderer, the memory manager's forgetting of ranges, and the video layer's
// picture, mode-13h forgetting and process-exit release.
#pragma once

void hires_install_hooks();
// The 2D mirror's entries follow the mode once the hooks are installed: the
// layer's own while it is on, the render layer's no-op defaults while it is
// off, so the classic drawing pays nothing for them. Called on every switch.
void hires_install_mirror();
void hires_install_reset();
