// SPDX-License-Identifier: GPL-2.0-or-later
// Hashes of the seeded scenes of render_scene_golden_test.cpp. Written by
// scripts/regen_render_goldens.sh; they guard stability, not fidelity.
#pragma once

#include <cstdint>

inline constexpr uint32_t RENDER_SCENE_GOLDEN[] = {
    0x51685794,
    0x139f45b6,
    0x215e90f4,
    0x8959214a,
};
