// SPDX-License-Identifier: GPL-2.0-or-later
// Installs the classic renderer into the hook tables of the layers below it:
// the screen as the fatal message's drawing target, the render-time samples
// of the frame-rate overlay that the video layer measures, and the adaptive
// detail controller the video layer asks for the render scale and feeds.
#pragma once

void render_install_hooks();
