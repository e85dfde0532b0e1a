// SPDX-License-Identifier: GPL-2.0-or-later
// The fresh program: every layer's reset, highest first, so that a layer lets
// go of what it holds while the layers below it are still as it left them;
// and the test listener that runs it before every test.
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
// program and a look at every global of the layers: those not back where they
// were before the first test (a reset that leaves them behind) fail the test,
// which names them. (The listeners hear a test's end while its result is still
// open, so the failure is the test's own.) The first look fails its test,
// once, where the debug information did not give the layout of a global, and
// names each such global.
class fresh_program_listener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { kit_fresh_program(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (!check_after_each_test()) return;
        if (program_image_global_count() == 0) {
            ADD_FAILURE() << "MOLTAVEX_CHECK_FRESH: the test program's symbol table could not be read";
            return;
        }
        static bool told = false;
        if (!told) {
            told = true;
            const std::string whole = program_image_globals_compared_whole();
            if (!whole.empty())
                ADD_FAILURE() << "MOLTAVEX_CHECK_FRESH: the debug information gave no layout of these globals; they "
                                 "are compared byte by byte, padding included:\n"
                              << whole;
        }
        kit_fresh_program();
        const std::string left = program_image_changes_since_start();
        if (!left.empty())
            ADD_FAILURE() << "MOLTAVEX_CHECK_FRESH: after this test the resets left these globals changed:\n" << left;
    }
};

bool install_listener()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new fresh_program_listener);
    return true;
}

} // namespace

// The kit links this object into every test program (a linker option names
// this symbol), so the listener is there even where no test names the kit.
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
