// SPDX-License-Identifier: GPL-2.0-or-later
// The values the DOS program's renderer picked up from its stack, registers
// and segment layout, computed the way a reference DOS run would have had them
// from its program segment prefix and program path (both from the
// environment) and from the sizes of what it had loaded. The frame-dump tool
// hands them to the legacy render stack and the simulation.
#pragma once

#include <cstdint>

constexpr uint16_t LEGACY_DEFAULT_PSP_SEGMENT = 654;
constexpr uint16_t LEGACY_PSP_WRAPPING = 0xFFF0; // its code segment wraps to 0
constexpr uint16_t LEGACY_CODE_SEGMENT_OFFSET = 5350;
constexpr uint16_t LEGACY_LOAD_SEGMENT_OFFSET = 16;
constexpr uint16_t LEGACY_POLYINFO_SEGMENT_OFFSET = 14839;
constexpr int16_t LEGACY_SI_BASE = -13218;
constexpr uint16_t LEGACY_POLYGON_FRAME_DEPTH = 556;
constexpr uint32_t LEGACY_STRING_COUNT_LIMIT = 65534;
constexpr char LEGACY_DEFAULT_PROGRAM_PATH[] = "C:\\QUORVANE.EXE";

// The PSP segment of the environment: 1 with it in *out when valid.
int quorvane_legacy_psp_segment(uint16_t* out);
int16_t quorvane_legacy_argv_si(int16_t argc, char** argv);
uint16_t quorvane_legacy_polygon_frame_pointer(int16_t si, int picture_mode);
uint16_t quorvane_legacy_polygon_code_segment();
// After the palette, the cursor, "main" and both fonts are loaded.
uint16_t quorvane_legacy_polyinfo_segment();
uint16_t quorvane_legacy_load_segment();
