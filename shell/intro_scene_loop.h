// SPDX-License-Identifier: GPL-2.0-or-later
// The title's intro scene as the shell runs it: the opponent code drives the
// default car along the demonstration route while the classic renderer draws
// a picture for every simulation tick (in the high-resolution mode at most 60
// a second, moved on between ticks), for 23 seconds or until a key.
#pragma once

#include <cstdint>

// The car the intro scene drives.
constexpr const char* INTRO_CAR_RESOURCE = "carcoun";

// 1 when a key ended the scene, 0 when it ran its full length. F11, F12 and
// Shift+F12 are handled as in a race and do not end it.
int16_t setup_intro();
