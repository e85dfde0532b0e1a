// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: every layer's state back to program start, so a fixture (or one
// case of a table) never depends on what ran before it in the process.
#pragma once

void kit_fresh_program();
