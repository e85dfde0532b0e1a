// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: every layer's state back to program start (platform, runtime,
// simulation, render, high-resolution, audio, shell), so a fixture (or one
// case of a table) never depends on what ran before it in the process. The
// kit runs it before every test of every test program that links the kit;
// fixtures and table cases call it too where they need a fresh start again.
//
// With MOLTAVEX_CHECK_FRESH=1 the kit checks the resets after every test: it
// runs the fresh program and compares every writable global of the layers,
// and the main thread's copy of each of their thread-local variables (such as
// the PNG decoder's failure reason), with its value at the program's start,
// failing the test with the names of those that differ. It compares values,
// member by member: the padding bytes of a record (between and after its
// members, in every element of an array) are left out, so a record assigned
// or copied whole passes whatever an optimised copy leaves in them. (The
// members come from the types in the debug information, read through libdw,
// which the build gives the layers of a build with tests; a global whose type
// it cannot read it compares byte by byte, and names in a test the kit adds
// to every test program, FreshCheck.ReadsTheLayoutOfEveryGlobal, which fails.)
// To make a global the check names pass, put it back in its module's reset,
// which the layer's reset (audio_reset() and the like) calls.
#pragma once

void kit_fresh_program();
