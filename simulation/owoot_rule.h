// The "One Wheel On/Over Track" rule switch.
#pragma once

#include <cstdint>

extern int16_t owoot_enabled;

// Off unless an argument after the program name is "--owoot" (any ASCII case).
void configure_owoot(int argc, char** argv);
