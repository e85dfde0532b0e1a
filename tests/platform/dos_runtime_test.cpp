// SPDX-License-Identifier: GPL-2.0-or-later
// Process exit, the length-limited copy and the start-up error report.
#include "platform/dos_runtime.h"

#include <gtest/gtest.h>

#include "kit/hook_stand_ins.h"

#include <cstring>
#include <string>

// Only the low 16 bits of the status count, read as signed: 0x10001 leaves 1, -1 leaves 0xFFFF,
// which is -1 and shows as 255 in the 8-bit exit status, and 0x10000 leaves 0.
TEST(DosRuntime, ExitStatusIsTheSignExtendedLowWord)
{
    EXPECT_EXIT(dos_process_exit(0x10001), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(dos_process_exit(-1), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(headless_exit(0x10000), ::testing::ExitedWithCode(0), "");
}

TEST(DosRuntime, CopyTakesTheLowSixteenBitsOfTheLength)
{
    uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t dst[8] = {};
    // 65536 is 0x10000, whose low 16 bits are 0, so nothing is copied; 65536 + 3 keeps 3 and
    // copies exactly three bytes.
    dos_memcpy(dst, src, 65536);
    EXPECT_EQ(dst[0], 0);
    dos_memcpy(dst, src, 65536 + 3);
    EXPECT_EQ(std::memcmp(dst, src, 3), 0);
    EXPECT_EQ(dst[3], 0);
    // An overlapping forward copy repeats the leading bytes, like the DOS move.
    dos_fmemcpy(src + 1, src, 4);
    // Each byte is read after the one before it was written: src[1] takes 1, then src[2] takes
    // that new 1, and so on up to src[4].
    const uint8_t expected[8] = {1, 1, 1, 1, 1, 6, 7, 8};
    EXPECT_EQ(std::memcmp(src, expected, 8), 0);
}

TEST(DosRuntime, StartupErrorInBatchModeOnlyWritesStandardError)
{
    // The death test runs the block in a child process, so the batch flag set here does not reach
    // the other cases; the anchored pattern allows nothing on standard error but the message.
    EXPECT_EXIT(
        {
            sdl3_batch_mode = 1;
            dos_show_startup_error("bad data version\n");
            dos_process_exit(4);
        },
        ::testing::ExitedWithCode(4), "^bad data version\n$");
}

// The error box goes through its seam, never in batch mode; its answer says
// whether the player saw it.
TEST(DosRuntime, TheErrorBoxIsShownOnlyOutsideBatchMode)
{
    const struct {
        const char* what;
        int32_t batch_mode;
        bool (*box)(const char*);
        bool shown;
        size_t calls;
    } cases[] = {
        {"the game, a box shown", 0, kit_error_box_record, true, 1},
        {"the game, no message system", 0, kit_error_box_unavailable, false, 1},
        {"batch mode", 1, kit_error_box_record, false, 0},
    };
    for (const auto& c : cases) {
        sdl3_batch_mode = c.batch_mode;
        // Each row swaps in its own box routine, and the case counts that routine's calls through
        // kit_error_box_texts.
        dos_error_box = c.box;
        kit_error_box_texts.clear();
        EXPECT_EQ(dos_show_error_box("tedit FILE ERROR"), c.shown) << c.what;
        ASSERT_EQ(kit_error_box_texts.size(), c.calls) << c.what;
        if (c.calls != 0) {
            EXPECT_EQ(kit_error_box_texts[0], "tedit FILE ERROR") << c.what;
        }
        // The start-up error: on standard error, and in the same box.
        kit_error_box_texts.clear();
        testing::internal::CaptureStderr();
        dos_show_startup_error("bad data version\n");
        // The message is 17 characters with its newline; comparing only that prefix leaves room
        // for anything written after it.
        EXPECT_EQ(testing::internal::GetCapturedStderr().substr(0, 17), "bad data version\n") << c.what;
        ASSERT_EQ(kit_error_box_texts.size(), c.calls) << c.what;
        if (c.calls != 0) {
            EXPECT_EQ(kit_error_box_texts[0], "bad data version\n") << c.what;
        }
    }
}

TEST(DosRuntime, WritesReportTheirLength)
{
    EXPECT_EQ(dos_write_stderr("", 0), 0);
    EXPECT_EQ(dos_write_stdout("ok\n", 3), 3);
    EXPECT_EQ(dos_data_stack_segments_match(), 1);
}

TEST(DosRuntime, AssetBaseEndsInASeparator)
{
    const char* base = asset_path_base();
    ASSERT_NE(base, nullptr);
    const size_t n = std::strlen(base);
    ASSERT_GT(n, 0u);
    EXPECT_TRUE(base[n - 1] == '/' || base[n - 1] == '\\');
}

TEST(DosRuntime, AssetPlacesAreTheWorkingProgramAndSourceFolders)
{
    EXPECT_STREQ(asset_place_folder(ASSET_PLACE_WORKING_DIR), "");
    EXPECT_STREQ(asset_place_folder(ASSET_PLACE_PROGRAM_DIR), asset_path_base());
    // The source tree's assets folder.
    const char* source = asset_place_folder(ASSET_PLACE_SOURCE_ASSETS);
    ASSERT_NE(source, nullptr);
    const std::string folder = source;
    ASSERT_GE(folder.size(), 7u);
    EXPECT_EQ(folder.substr(folder.size() - 7), "assets/");
}
