// SPDX-License-Identifier: GPL-2.0-or-later
// Actions at given times of the virtual clock, run from the event pump of a
// scripted-input test (a screen capture, a change of the game's state), the
// screen as it stands, the pictures presented in turn and the times the
// program woke.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/platform_hooks.h"
#include "platform/video.h"

struct pump_action {
    uint64_t at_ms;
    std::function<void()> act;
    bool done;
};

inline std::vector<pump_action> pump_actions;
// The scripted input's own step, which the actions' step runs first.
inline void (*pump_actions_script_step)() = nullptr;

inline void pump_actions_step()
{
    pump_actions_script_step();
    for (pump_action& a : pump_actions) {
        if (!a.done && clock_milliseconds() >= a.at_ms) {
            a.done = true;
            a.act();
        }
    }
}

// Clears the actions and puts their step in front of the scripted input's.
inline void pump_actions_install()
{
    pump_actions.clear();
    pump_actions_script_step = platform_hooks.input_script_step;
    platform_hooks.input_script_step = pump_actions_step;
}

inline void pump_action_at(uint64_t ms, std::function<void()> act) { pump_actions.push_back({ms, std::move(act), false}); }

inline std::vector<uint8_t> screen_now() { return std::vector<uint8_t>(video_vga_page(), video_vga_page() + 320 * 200); }

// Each picture presented, with the virtual time of the first pump that saw it
// (recorded by presented_pictures_record, called at the top of every pump).
struct presented_picture {
    uint64_t at_ms;
    std::vector<uint8_t> pixels;
};
inline std::vector<presented_picture> presented_pictures;

inline void presented_pictures_record()
{
    const uint8_t* shown = sdl3_video.previous_pixels;
    if (presented_pictures.empty() || std::memcmp(presented_pictures.back().pixels.data(), shown, VGA_PIXELS) != 0)
        presented_pictures.push_back({clock_milliseconds(), std::vector<uint8_t>(shown, shown + VGA_PIXELS)});
}

// The first picture presented after `ms`, null when none was.
inline const presented_picture* presented_after(uint64_t ms)
{
    for (const presented_picture& p : presented_pictures)
        if (p.at_ms > ms) return &p;
    return nullptr;
}

// Every pump of the event loop, seen from the top of it: the distinct virtual
// times at which the program woke, in order, and the pictures presented. Its
// step is put in front of the one installed (once; installing it again clears
// what it saw).
struct pump_watch {
    static inline void (*script_step)() = nullptr;
    static inline std::vector<uint64_t> wakes;
    static void step()
    {
        script_step();
        const uint64_t now = clock_milliseconds();
        if (wakes.empty() || wakes.back() != now) wakes.push_back(now);
        presented_pictures_record();
    }
    static void install()
    {
        wakes.clear();
        presented_pictures.clear();
        if (platform_hooks.input_script_step == step) return; // installed already: cleared only
        script_step = platform_hooks.input_script_step;
        platform_hooks.input_script_step = step;
    }
    // The wakes at from <= t < to.
    static long wakes_in(uint64_t from, uint64_t to)
    {
        return static_cast<long>(std::count_if(wakes.begin(), wakes.end(), [&](uint64_t t) { return t >= from && t < to; }));
    }
};
