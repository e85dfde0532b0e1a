// SPDX-License-Identifier: GPL-2.0-or-later
// Hashes of the seeded scenes of render3d_scene_test.cpp. Written by
// scripts/regen_render_goldens.sh; they guard stability, not fidelity.
#pragma once

#include <cstdint>

inline constexpr uint32_t RENDER3D_SCENE_GOLDEN[] = {
    0xff0ae10c,
    0x1a31824b,
    0xf0e51166,
    0x732d18e0,
    0x941e4d25,
    0x27c19d56,
};
