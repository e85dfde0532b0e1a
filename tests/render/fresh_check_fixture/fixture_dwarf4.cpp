// SPDX-License-Identifier: GPL-2.0-or-later
// The fixture's globals with DWARF 4 debug information: GCC gives a
// bit-field's place in the old form, counted from the top of its storage unit.
#include "fresh_check_fixture_globals.h"
