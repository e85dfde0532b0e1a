// SPDX-License-Identifier: GPL-2.0-or-later
// The legacy DOS context values: the SI value from the command line and the
// program path, the frame pointer, and the segments from the PSP variable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kit/fresh_program.h"
#include "shell/legacy_dos_context.h"

namespace {

class LegacyDosContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_fresh_program();
        unsetenv("MOLTAVEX_ORACLE_PSP_SEGMENT");
        unsetenv("MOLTAVEX_ORACLE_PROGRAM_PATH");
    }
    void TearDown() override
    {
        unsetenv("MOLTAVEX_ORACLE_PSP_SEGMENT");
        unsetenv("MOLTAVEX_ORACLE_PROGRAM_PATH");
    }
    static int16_t si(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return quorvane_legacy_argv_si(static_cast<int16_t>(args.size()), argv.data());
    }
};

TEST_F(LegacyDosContextTest, SiValueFromTheCommandLine)
{
    EXPECT_EQ(si({"quorvane", "race", "1", "0"}), -13254);
    EXPECT_EQ(si({"quorvane", "race", "1", "0", "100"}), -13260);
    EXPECT_EQ(si({"quorvane", "race", "1", "00"}), -13254);
    // Eight characters instead of fifteen: L 7 lower, and the value 6 or 8
    // higher, depending on the bit the mask clears.
    setenv("MOLTAVEX_ORACLE_PROGRAM_PATH", "C:\\Q.EXE", 1);
    EXPECT_EQ(si({"quorvane", "race", "1", "0"}), -13246);
    EXPECT_EQ(si({"quorvane", "race", "1", "00"}), -13248);
    EXPECT_EQ(quorvane_legacy_polygon_frame_pointer(-13254, 0), static_cast<uint16_t>(-13254 - 558));
    EXPECT_EQ(quorvane_legacy_polygon_frame_pointer(-13254, 1), static_cast<uint16_t>(-13254 - 556));
}

TEST_F(LegacyDosContextTest, SegmentsFromThePspVariable)
{
    EXPECT_EQ(quorvane_legacy_polygon_code_segment(), 6004);
    EXPECT_EQ(quorvane_legacy_load_segment(), 670);
    const struct {
        const char* value;
        uint16_t code_segment;
        uint16_t load_segment;
    } cases[] = {
        {"0x2000", 13542, 8208}, {"8192", 13542, 8208}, {"020000", 13542, 8208}, {"0", 6004, 670},
        {"65536", 6004, 670},    {"12x", 6004, 670},    {"-1", 6004, 670},      {"", 6004, 670},
        {"65520", 0, 0},
    };
    for (const auto& c : cases) {
        setenv("MOLTAVEX_ORACLE_PSP_SEGMENT", c.value, 1);
        EXPECT_EQ(quorvane_legacy_polygon_code_segment(), c.code_segment) << c.value;
        EXPECT_EQ(quorvane_legacy_load_segment(), c.load_segment) << c.value;
    }
    setenv("MOLTAVEX_ORACLE_PSP_SEGMENT", "65520", 1);
    EXPECT_EQ(quorvane_legacy_polyinfo_segment(), 0);
}

} // namespace
