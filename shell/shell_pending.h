// Seams of start-up and the race whose owners are not written yet: the
// high-resolution presets.
// Each does what the program needs until its owner arrives (mostly nothing)
// and is replaced by it.
#pragma once

#include <cstdint>

#include "render/drawing_target.h"

// The high-resolution mode as "--zv:", F12 and Shift+F12 leave it (1 on).
// The high-resolution scene is not drawn yet, so the mode is only kept here:
// keenscan_enabled, which the classic picture (no depth sort of a tile's
// objects), the race's pacing (pictures between ticks) and the
// high-resolution picture (hires_set_enabled) follow, stays 0. The scene
// renderer's owner sets keenscan_enabled together with it.
uint8_t keenscan_mode_get();
void keenscan_mode_set(uint8_t on);
// The high-resolution mode with a preset of the "--zv:" option: the preset
// set in the adaptive detail controller, the mode on (kept as above), the
// render scale of the preset asked for.
void startup_apply_ampliview_preset(uint16_t preset);

void shell_pending_reset();
