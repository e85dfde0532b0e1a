// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution mode's list of queued 3D primitives in queue order:
// per entry the paint and the kind (bit 7: ghost). The render pass hands the
// entries to the high-resolution scene one by one; the list grows by doubling.
#pragma once

#include <cstdint>

struct ampliview_scene_entry {
    uint16_t paint;
    uint8_t kind;
    uint8_t unused; // never written
};

constexpr uint32_t AMPLIVIEW_SCENE_INITIAL_CAPACITY = 592;

extern ampliview_scene_entry* ampliview_scene;
extern uint32_t ampliview_scene_count;
extern uint32_t ampliview_scene_capacity;

// Appends one entry, growing the list (fatal when it cannot).
void ampliview_scene_append(uint16_t paint, uint8_t kind);

// Frees the list (program start).
void ampliview_scene_reset();
