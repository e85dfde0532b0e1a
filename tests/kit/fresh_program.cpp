// SPDX-License-Identifier: GPL-2.0-or-later
// The fresh program: every layer's reset, highest first, so that a layer lets
// go of what it holds while the layers below it are still as it left them;
// the test listener that runs it before every test (and checks after it); and
// the check's test of its own that the layouts of the layers' globals are read.
#include "kit/fresh_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "audio/audio_reset.h"
#include "hires/hires_reset.h"
#include "kit/program_image.h"
#include "platform/platform_reset.h"
#include "render/render_reset.h"
#include "runtime/runtime_reset.h"
#include "shell/shell_reset.h"
#include "simulation/simulation_reset.h"

namespace {

bool check_after_each_test()
{
    const char* check = std::getenv("MOLTAVEX_CHECK_FRESH");
    return check != nullptr && check[0] == '1';
}

// Every test starts from a fresh program, whatever ran before it in the
// process. With MOLTAVEX_CHECK_FRESH=1 each test is followed by the fresh
// program and a look at every global of the layers (the main thread's copies
// of their thread-local variables too): those not back where they were before
// the first test (a reset that leaves them behind) fail the test, which names
// them. (The listeners hear a test's end while its result is still open, so
// the failure is the test's own.)
class fresh_program_listener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { kit_fresh_program(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (!check_after_each_test()) return;
        if (program_image_global_count() == 0) {
            ADD_FAILURE() << "MOLTAVEX_CHECK_FRESH: the test program's symbol table could not be read";
            return;
        }
        kit_fresh_program();
        const std::string left = program_image_changes_since_start();
        if (!left.empty())
            ADD_FAILURE() << "MOLTAVEX_CHECK_FRESH: after this test the resets left these globals changed:\n" << left;
    }
};

// The check's test of its own in every test program: the debug information
// gives the layout of every global of the layers. One it does not give the
// check compares byte by byte, padding included; the test names each such
// global and why.
class layouts_read_test : public ::testing::Test {
    void TestBody() override
    {
        ASSERT_GT(program_image_global_count(), 0u) << "the test program's symbol table could not be read";
        EXPECT_EQ(program_image_globals_compared_whole(), "")
            << "the debug information gave no layout of these globals; the fresh-program check compares them byte by "
               "byte, padding included";
    }
};

bool install_listener()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new fresh_program_listener);
    // (A plain test's fixture, as TEST gives its tests: the check's own tests
    // in test_render share the suite.)
    ::testing::RegisterTest("FreshCheck", "ReadsTheLayoutOfEveryGlobal", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new layouts_read_test; });
    return true;
}

} // namespace

// The kit links this object into every test program (a linker option names
// this symbol), so the listener and the test are there even where no test
// names the kit.
extern "C" const bool kit_fresh_program_listener_installed = install_listener();

void kit_fresh_program()
{
    shell_reset();
    audio_reset();
    hires_reset();
    render_reset();
    simulation_reset();
    runtime_reset();
    platform_reset();
}
