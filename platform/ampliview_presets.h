// SPDX-License-Identifier: GPL-2.0-or-later
// The Ampliview presets, the one table of them: the name the status line
// shows (the "--zv:" option takes it in any case), the detail level the preset
// fixes and the render scale it draws at; and the one rule from a preset to
// its render scale. The video layer applies that scale when a scene frame
// begins; the adaptive detail controller, the start-up and the keys read the
// same table.
#pragma once

#include <cstdint>

struct ampliview_preset {
    const char* name;
    // The detail level the preset fixes. The automatic preset starts at
    // level 0, and only the race's adaptive frames move it from there.
    uint16_t level;
    // The render scale of that level.
    int32_t render_scale;
};

// By preset number, as the controller's preset field holds it.
inline constexpr ampliview_preset ampliview_presets[] = {
    {"Auto", 0, 4}, {"Full", 0, 4}, {"High", 1, 4}, {"Medium", 2, 2}, {"Low", 3, 1},
};
constexpr uint16_t AMPLIVIEW_PRESETS = sizeof ampliview_presets / sizeof ampliview_presets[0];
constexpr uint16_t AMPLIVIEW_PRESET_AUTO = 0;
constexpr uint16_t AMPLIVIEW_PRESET_FULL = 1;
constexpr uint16_t AMPLIVIEW_PRESET_HIGH = 2;
constexpr uint16_t AMPLIVIEW_PRESET_MEDIUM = 3;
constexpr uint16_t AMPLIVIEW_PRESET_LOW = 4;

// The render scale of a preset (a number that is no preset counts as the
// automatic one, as the controller takes it).
constexpr int ampliview_preset_render_scale(uint16_t preset)
{
    return ampliview_presets[preset < AMPLIVIEW_PRESETS ? preset : AMPLIVIEW_PRESET_AUTO].render_scale;
}
