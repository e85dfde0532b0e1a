// SPDX-License-Identifier: GPL-2.0-or-later
// The high-resolution scene list: 592 entries at first, doubled when full.
#include "render/ampliview_scene.h"

#include <cstdlib>
#include <cstring>

#include "runtime/fatal.h"

ampliview_scene_entry* ampliview_scene;
uint32_t ampliview_scene_count;
uint32_t ampliview_scene_capacity;

namespace {
// The largest capacity whose count still fits a signed 32-bit value after doubling.
constexpr uint32_t AMPLIVIEW_SCENE_MAX_GROWABLE = 0x3FFFFFFF;
} // namespace

void ampliview_scene_append(uint16_t paint, uint8_t kind)
{
    if (ampliview_scene_count >= ampliview_scene_capacity) {
        if (ampliview_scene_capacity > AMPLIVIEW_SCENE_MAX_GROWABLE)
            fatal_error("Ampliview scene has too many primitives");
        const uint32_t grown = ampliview_scene_capacity == 0 ? AMPLIVIEW_SCENE_INITIAL_CAPACITY : 2 * ampliview_scene_capacity;
        void* p = std::realloc(ampliview_scene, static_cast<size_t>(grown) * sizeof(ampliview_scene_entry));
        if (p == nullptr) fatal_error("Cannot allocate Ampliview scene metadata");
        ampliview_scene = static_cast<ampliview_scene_entry*>(p);
        ampliview_scene_capacity = grown;
    }
    ampliview_scene_entry& e = ampliview_scene[ampliview_scene_count++];
    e.paint = paint;
    e.kind = kind;
}

void ampliview_scene_reset()
{
    std::free(ampliview_scene);
    ampliview_scene = nullptr;
    ampliview_scene_count = 0;
    ampliview_scene_capacity = 0;
}
