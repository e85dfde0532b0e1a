// SPDX-License-Identifier: GPL-2.0-or-later
// The fatal-error formatter, the exit-handler list and the fatal paths.
#include "runtime/fatal.h"

#include "kit/hook_stand_ins.h"
#include "platform/dos_runtime.h"
#include "runtime/runtime_hooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
// Wraps fatal_vformat with a 512-byte buffer so the tests can compare its output as a string.
std::string format(const char* f, ...)
{
    char out[512];
    va_list args;
    va_start(args, f);
    fatal_vformat(out, sizeof(out), f, args);
    va_end(args);
    return out;
}

// These handlers mark on standard error the order in which they run.
void say_first() { std::fputs("[first]", stderr); }
void say_second() { std::fputs("[second]", stderr); }
// A handler that itself calls fatal_error, to show that the fatal path is entered only once.
void nested_fatal() { fatal_error("nested %d\n", 7); }

// Eleven distinct handlers, one more than the exit list holds.
exit_handler distinct_handlers[] = {
    [] { std::fputs("h0", stderr); }, [] { std::fputs("h1", stderr); }, [] { std::fputs("h2", stderr); },
    [] { std::fputs("h3", stderr); }, [] { std::fputs("h4", stderr); }, [] { std::fputs("h5", stderr); },
    [] { std::fputs("h6", stderr); }, [] { std::fputs("h7", stderr); }, [] { std::fputs("h8", stderr); },
    [] { std::fputs("h9", stderr); }, [] { std::fputs("h10", stderr); },
};
} // namespace

TEST(FatalFormat, Integers)
{
    // Plain conversions are 16-bit, so 70000 wraps to 70000 - 65536 = 4464, while the l modifier
    // keeps 32 bits.
    EXPECT_EQ(format("%d", 70000), "4464");
    EXPECT_EQ(format("%ld", 70000), "70000");
    EXPECT_EQ(format("%x", -1), "ffff");
    EXPECT_EQ(format("%lX", -1), "FFFFFFFF");
    EXPECT_EQ(format("%u", -1), "65535");
    // 0x8000 read as a signed 16-bit value is -32768.
    EXPECT_EQ(format("%i", 0x8000), "-32768");
    EXPECT_EQ(format("%ld", INT32_MIN), "-2147483648");
    EXPECT_EQ(format("%5d", -42), "  -42");
    EXPECT_EQ(format("%05d", -42), "-0042");
    EXPECT_EQ(format("%-5d|", -42), "-42  |");
    EXPECT_EQ(format("%.3d", 7), "007");
    // A precision turns off zero padding, so width 5 pads 007 with spaces.
    EXPECT_EQ(format("%05.3d", 7), "  007");
    // Left alignment wins over the zero flag.
    EXPECT_EQ(format("%-05d|", 3), "3    |");
    // A zero precision still prints the zero digit here.
    EXPECT_EQ(format("%.0d", 0), "0");
    EXPECT_EQ(format("%04x", 0xab), "00ab");
}

TEST(FatalFormat, TextsAndOddConversions)
{
    // The precision caps how many characters are read, so a 4-byte array without a terminator is
    // read only within its bounds and printed whole.
    EXPECT_EQ(format("%-4.4s|", "abcdef"), "abcd|");
    EXPECT_EQ(format("%-4.4s|", "ab"), "ab  |");
    const char id_without_terminator[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(format("%-4.4s|", id_without_terminator), "wxyz|");
    EXPECT_EQ(format("%4s|", "ab"), "  ab|");
    EXPECT_EQ(format("%.0s|", "ab"), "|");
    EXPECT_EQ(format("%s", static_cast<const char*>(nullptr)), "(null)");
    // %c keeps only the low byte, so 0x100 + 'k' prints k.
    EXPECT_EQ(format("%c%c", 'o', 0x100 + 'k'), "ok");
    // An unknown conversion is copied as it stands and takes no argument, so %d still gets 5.
    EXPECT_EQ(format("%q%d", 5), "%q5");
    EXPECT_EQ(format("100%%"), "100%");
    // A lone % at the end, even one followed by flags and a width, prints just %.
    EXPECT_EQ(format("end%"), "end%");
    EXPECT_EQ(format("end%-5"), "end%");
}

TEST(FatalError, LongMessageReachesStandardErrorWhole)
{
    // The console gets all 251 characters twice, once before the handlers run and once after.
    const std::string text(250, 'x');
    EXPECT_EXIT(
        {
            sdl3_batch_mode = 1;
            fatal_error("%s|", text.c_str());
        },
        ::testing::ExitedWithCode(1), "^x{250}\\|x{250}\\|$");
}

// The message is printed, then the handlers run newest first, then the message is printed again;
// 65545 prints as 9 in 16 bits, and say_first added twice holds one slot, so it runs once.
TEST(FatalError, RunsHandlersNewestFirstBetweenTheTwoMessages)
{
    EXPECT_EXIT(
        {
            sdl3_batch_mode = 1;
            add_exit_handler(say_first);
            add_exit_handler(say_second);
            add_exit_handler(say_first);
            fatal_error("boom %u;", 65536 + 9);
        },
        ::testing::ExitedWithCode(1), "^boom 9;\\[second\\]\\[first\\]boom 9;$");
}

// Handlers run newest first: say_first, then nested_fatal, whose fatal_error prints its own
// message once and ends the process, so the outer message is never printed a second time.
TEST(FatalError, NestedFatalInAHandlerEndsOnce)
{
    EXPECT_EXIT(
        {
            sdl3_batch_mode = 1;
            add_exit_handler(nested_fatal);
            add_exit_handler(say_first);
            fatal_error("outer;");
        },
        ::testing::ExitedWithCode(1), "^outer;\\[first\\]nested 7\n$");
}

// Outside batch mode the player reads the message in the error box as well as
// on the console (the box without the console's line ends); the tools and
// tests in batch mode get no box.
TEST(FatalError, TheErrorBoxShowsTheMessageOutsideBatchMode)
{
    const struct {
        const char* what;
        int32_t batch_mode;
        const char* stderr_pattern;
    } cases[] = {
        {"the game", 0, "^tedit FILE ERROR\r\\[error box: tedit FILE ERROR\\]\\[first\\]tedit FILE ERROR\r$"},
        {"batch mode", 1, "^tedit FILE ERROR\r\\[first\\]tedit FILE ERROR\r$"},
    };
    // In each case the carriage return stays on the console but is left out of the box text.
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                sdl3_batch_mode = c.batch_mode;
                dos_error_box = kit_error_box_record;
                add_exit_handler(say_first);
                fatal_error("%s FILE ERROR\r", "tedit");
            },
            ::testing::ExitedWithCode(1), c.stderr_pattern)
            << c.what;
    }
}

// No batch mode is set here, so the box is shown; it takes 511 characters, while the console gets
// all 600 and the line end.
TEST(FatalError, TheErrorBoxCutsALongMessageWhichTheConsoleHasWhole)
{
    const std::string text(600, 'x');
    EXPECT_EXIT(
        {
            dos_error_box = kit_error_box_record;
            fatal_error("%s|\n", text.c_str());
        },
        ::testing::ExitedWithCode(1), "^x{600}\\|\n\\[error box: x{511}\\]x{600}\\|\n$");
}

// Adding the eleventh handler is itself fatal: the message, then the ten registered handlers
// newest first, then the message again.
TEST(FatalError, ExitListOverflowAfterTen)
{
    EXPECT_EXIT(
        {
            sdl3_batch_mode = 1;
            for (exit_handler h : distinct_handlers) add_exit_handler(h);
        },
        ::testing::ExitedWithCode(1), "^EXIT LIST OVERFLOW\r\nh9h8h7h6h5h4h3h2h1h0EXIT LIST OVERFLOW\r\n$");
}

// With the hook set, fatal_error hands it the raw format and arguments, so there is no formatting,
// no handlers run, and the exit code is the hook's own.
TEST(FatalError, HookReplacesTheWholeFatalPath)
{
    EXPECT_EXIT(
        {
            runtime_hooks.fatal_error_v = [](const char* f, va_list) {
                std::fprintf(stderr, "hooked:%s", f);
                std::exit(3);
            };
            add_exit_handler(say_first);
            fatal_error("raw %d", 1);
        },
        ::testing::ExitedWithCode(3), "^hooked:raw %d$");
}

// call_exitlist runs the handlers newest first and leaves them registered; call_exitlist2 runs
// them again and then ends the process with code 0, which the death test requires.
TEST(ExitList, CallExitlistRunsAndKeepsTheList)
{
    EXPECT_EXIT(
        {
            add_exit_handler(say_first);
            add_exit_handler(say_second);
            call_exitlist();
            call_exitlist2();
        },
        ::testing::ExitedWithCode(0), "^\\[second\\]\\[first\\]\\[second\\]\\[first\\]$");
}

// Handlers fill slots from 0 in the order they are added, a duplicate takes no slot, and the slot
// after the last is null.
TEST(ExitList, SlotsArePackedAndTheNextIsEmpty)
{
    add_exit_handler(say_first);
    add_exit_handler(say_second);
    add_exit_handler(say_second);
    EXPECT_EQ(exitlistfuncs[0], say_first);
    EXPECT_EQ(exitlistfuncs[1], say_second);
    EXPECT_EQ(exitlistfuncs[2], nullptr);
}

