// The keys of the race screen (cameras, dashboard and control-bar toggles,
// mouse driving, the followed car, Esc, the frame-rate line, the
// high-resolution mode) and the camera choice with its custom presets.
#pragma once

#include <cstdint>

// 1 when the key was handled, else 0.
int16_t handle_ingame_kb_shortcuts(uint16_t key_code);
// Selects a camera mode; leaving a custom preset restores the saved camera.
void camera_select_mode(uint8_t mode);

void ingame_keys_reset();
