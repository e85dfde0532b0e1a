// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit of the fixed-point matrices (header only): the identity rotation in
// Q14, as the tests of the rotations and of the cars' and planes' poses use it.
#pragma once

#include "runtime/fixed_math.h"

inline constexpr matrix3 kit_identity_matrix = {{{16384, 0, 0}, {0, 16384, 0}, {0, 0, 16384}}};
