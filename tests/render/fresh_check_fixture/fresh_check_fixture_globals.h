// SPDX-License-Identifier: GPL-2.0-or-later
// The fresh-program check's fixture: one global of each of its records, and a
// thread-local one. Each of the fixture program's files defines them, each
// with debug information of another form (its file's name says which).
#pragma once

#include "fresh_check_fixture.h"

[[gnu::used]] static fresh_fixture_bits fixture_bits;
[[gnu::used]] static fresh_fixture_flag fixture_flag;
[[gnu::used]] static fresh_fixture_derived fixture_derived;
[[gnu::used]] static fresh_fixture_union fixture_union;
[[gnu::used]] static fresh_fixture_array fixture_array;
[[gnu::used]] static fresh_fixture_entry fixture_entries[FRESH_FIXTURE_ENTRIES];
[[gnu::used]] static fresh_fixture_empty fixture_empty;
[[gnu::used]] static fresh_fixture_holds_empty fixture_holds_empty;
[[gnu::used]] static fresh_fixture_virtual fixture_virtual;
[[gnu::used]] static thread_local fresh_fixture_base fixture_per_thread;
