// SPDX-License-Identifier: GPL-2.0-or-later
// The main routine of every test program: SDL's dummy video and audio drivers
// unless the caller chose others, so that the tests run the same under ctest
// or by hand on a machine without a display or a sound device; then
// GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("SDL_VIDEO_DRIVER", "dummy", 0);
    setenv("SDL_AUDIO_DRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
