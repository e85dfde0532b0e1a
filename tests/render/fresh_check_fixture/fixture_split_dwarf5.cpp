// SPDX-License-Identifier: GPL-2.0-or-later
// The fixture's globals with split DWARF 5 debug information: the variables
// lie in a file of their own beside the object, and their addresses are
// indices into the unit's table of addresses (DW_OP_addrx, DW_OP_constx).
#include "fresh_check_fixture_globals.h"
