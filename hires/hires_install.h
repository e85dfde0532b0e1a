// SPDX-License-Identifier: GPL-2.0-or-later
// The top of the high-resolution layer, where the layers above meet it: its
// entries in the hook tables of the layers below (the 2D mirror, the frame,
// the 3D scene and the sky of the classic renderer, the memory manager's
// forgetting of ranges, the video layer's picture, mode-13h forgetting and
// process-exit release) and the switches that release the whole layer: the
// mode on and off, the render scale and shutdown.
//
// One mode, four names. `Ampliview` is the mode as the player knows it: the
// picture at 1, 2 or 4 times the resolution, its presets and its status line
// ("Ampliview: High"). `hires` is this layer and the prefix of its code: the
// surfaces, frames and writers that mirror every 8-bit drawing at the render
// scale (hires_enabled() says the mode is on). `keenscan` is the same mode as
// the race view and the shell know it (keenscan_enabled, the Keenscan
// primitive queue, frame_keenscan_*): all 900 tiles listed, objects left to
// the depth buffer, car shadows and adaptive detail; the game switches it
// together with this layer. `zv` is the option word of the start-up preset
// ("--zv:high") and the prefix of the band rasterizer's jobs (zv_draw_band).
#pragma once

void hires_install_hooks();
// The 2D mirror's entries follow the mode once the hooks are installed: the
// layer's own while it is on, the render layer's no-op defaults while it is
// off, so the classic drawing pays nothing for them. Called on every switch.
void hires_install_mirror();
void hires_install_reset();

// Nothing when the mode is already in that state; otherwise stops the render
// workers, releases every buffer of the layer, switches the mode and resets
// the render scale to 4 (callers set the preset's scale afterwards).
void hires_set_enabled(int on);
// Ignored while a frame is open, for the current scale and for anything but
// 1, 2 or 4; otherwise releases every buffer of the layer and takes the scale.
void hires_set_render_scale(int scale);
// Stops the workers, releases every buffer, scale 4, mode off.
void hires_shutdown();
