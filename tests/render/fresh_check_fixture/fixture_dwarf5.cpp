// SPDX-License-Identifier: GPL-2.0-or-later
// The fixture's globals with DWARF 5 debug information (a bit-field's place
// as its first bit in the record), and the fixture program's main routine
// (the program is never run: the check's tests read its file).
#include "fresh_check_fixture_globals.h"

int main() { return 0; }
