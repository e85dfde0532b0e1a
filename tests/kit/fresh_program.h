// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: every layer's state back to program start (platform, runtime,
// simulation, render, high-resolution, audio, shell), so a fixture (or one
// case of a table) never depends on what ran before it in the process. The
// kit runs it before every test of every test program that links the kit;
// fixtures and table cases call it too where they need a fresh start again.
#pragma once

void kit_fresh_program();
