// SPDX-License-Identifier: GPL-2.0-or-later
// Library failure reasons: a text is passed on, "none" (a null pointer, an
// empty text, SDL before any failure on a thread) is told as such.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <string>
#include <thread>

#include "platform/error_text.h"

namespace {

TEST(ErrorText, NoneIsToldAsSuch)
{
    EXPECT_STREQ(error_text_or_none("disk full"), "disk full");
    EXPECT_STREQ(error_text_or_none(nullptr), "no reason given");
    EXPECT_STREQ(error_text_or_none(""), "no reason given");
}

// SDL's reason is kept per thread: a new thread has none, whatever failed on
// another one.
TEST(ErrorText, SdlsReasonOfTheCallingThread)
{
    SDL_SetError("Couldn't open %s", "the device");
    EXPECT_STREQ(sdl3_error_text(), "Couldn't open the device");
    std::string fresh;
    std::thread([&] { fresh = sdl3_error_text(); }).join();
    EXPECT_EQ(fresh, "no reason given");
    SDL_ClearError();
    EXPECT_STREQ(sdl3_error_text(), "no reason given");
}

} // namespace
