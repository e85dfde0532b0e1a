// SPDX-License-Identifier: GPL-2.0-or-later
// The keys of the race screen (cameras, dashboard and control-bar toggles,
// mouse driving, the followed car, Esc, the frame-rate line, the
// high-resolution mode) and the camera choice with its custom presets.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"
#include "render/frame_camera.h"

constexpr uint8_t CAMERA_PRESETS = 3;     // F3 in the custom camera: presets 1..3
constexpr int16_t CAMERA_PRESET_ELEVATION = 48;
constexpr int16_t CAMERA_PRESET_HEADING = 512;

// The custom camera and dashboard flag in force before the first preset, and
// the preset in use (0 none, 1..3).
extern custom_camera_setting custom_camera_original;
extern uint8_t custom_camera_original_dashboard;
extern uint8_t custom_camera_preset;
// Distances of presets 1..3 (entry 0 is never read).
extern const int16_t custom_camera_preset_distances[CAMERA_PRESETS + 1];

// 1 when the key was handled, else 0.
int16_t handle_ingame_kb_shortcuts(uint16_t key_code);
// Selects a camera mode; leaving a custom preset restores the saved camera.
void camera_select_mode(uint8_t mode);

void ingame_keys_reset();
