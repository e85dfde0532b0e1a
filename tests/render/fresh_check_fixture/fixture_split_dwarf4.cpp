// SPDX-License-Identifier: GPL-2.0-or-later
// The fixture's globals with split DWARF 4 debug information: addresses by
// index in GCC's older form (DW_OP_GNU_addr_index, DW_OP_GNU_const_index).
#include "fresh_check_fixture_globals.h"
