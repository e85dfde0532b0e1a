// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: what the build tells the tests at run time: where the programs
// and the sample data it made lie, and whether it is a sanitizer build. The
// tests' own code compiles alike in every build, so none of this is a
// compile definition; CMake writes the definitions per build (build_info.cpp).
#pragma once

const char* kit_sample_data_dir(); // the sample data the build's sample_data target writes
const char* kit_zembrit_path();
const char* kit_quorvane_path();
const char* kit_game_path();
const char* kit_opl2_library_path(); // the synthesizer library
const char* kit_fresh_check_fixture_path(); // the fresh-program check's fixture program (never run)
// AddressSanitizer with UndefinedBehaviorSanitizer, or ThreadSanitizer: long
// random tests and picture runs take fewer samples there (every path is still
// reached).
bool kit_sanitized();
