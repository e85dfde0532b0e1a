// SPDX-License-Identifier: GPL-2.0-or-later
// The runtime's reset after a test used it: the memory manager with a loaded
// resource file and chunks, a file search, both random generators, a timer
// deadline, a resource-file loader and the save routine's writer replaced;
// every global of the layer is back as at program start.
#include <gtest/gtest.h>

#include "kit/reset_check.h"
#include "kit/temp_dir.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/timer_interrupt.h"
#include "runtime/file_load.h"
#include "runtime/game_timing.h"
#include "runtime/mmgr.h"
#include "runtime/random.h"
#include "runtime/runtime_hooks.h"
#include "runtime/runtime_reset.h"
#include "tools/datakit/resource_builder.h"

namespace {

uint8_t* runtime_reset_test_loader(const char*) { return nullptr; }
uint16_t runtime_reset_test_writer(dos_file_handle, const void*, uint16_t length) { return length; }

class RuntimeReset : public TempDirTest {};

TEST_F(RuntimeReset, PutsBackEveryGlobalOfTheLayer)
{
    clock_use_virtual(1000);
    dos_timer_setup_interrupt();
    ASSERT_NE(mmgr_init_conventional_arena(), 0);
    write_file("pieces.res", build_resource_file({{"abcd", {1, 2, 3, 4}}, {"efgh", text_entry("text")}}));
    ASSERT_NE(file_load_resfile("pieces"), nullptr);
    ASSERT_NE(mmgr_alloc_resbytes("scratch", 1000), nullptr);
    ASSERT_NE(file_find("*.res"), nullptr);
    const uint8_t seed[6] = {9, 8, 7, 6, 5, 4};
    init_tobalrandom(seed);
    get_tobalrandom();
    legacy_srand(12345);
    legacy_rand();
    timer_set_deadline(50);
    runtime_hooks.resource_type_loaders[2] = runtime_reset_test_loader;
    file_save_write_piece = runtime_reset_test_writer;

    kit_expect_reset_puts_back("runtime", runtime_reset, 6);
}

} // namespace
