// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit (header only): the check of a layer's reset. After a test has
// dirtied the layer, the layer's own reset must put back every global of the
// layer's files as it was before the first test, and the fresh program every
// global of every layer.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/fresh_program.h"
#include "kit/program_image.h"

// Globals of the layer's files ("layer/file.cpp: name") among differences.
inline std::vector<std::string> kit_layer_differences(const std::vector<std::string>& differences, const char* layer)
{
    const std::string prefix = std::string(layer) + "/";
    std::vector<std::string> own;
    for (const std::string& d : differences)
        if (d.rfind(prefix, 0) == 0) own.push_back(d);
    return own;
}

// What the test did must have changed at least `at_least_dirtied` globals of
// the layer's files (so the check checks something); then the layer's reset
// and the fresh program put everything back.
inline void kit_expect_reset_puts_back(const char* layer, void (*layer_reset)(), size_t at_least_dirtied)
{
    ASSERT_GT(program_image_global_count(), 100u) << "the test program's symbol table";
    const std::vector<std::string> dirtied =
        kit_layer_differences(program_image_differences(program_image_at_start(), program_image_take()), layer);
    EXPECT_GE(dirtied.size(), at_least_dirtied) << "globals of the layer the test changed:\n"
                                                << ::testing::PrintToString(dirtied);
    layer_reset();
    EXPECT_THAT(kit_layer_differences(program_image_differences(program_image_at_start(), program_image_take()), layer),
                ::testing::IsEmpty())
        << "the " << layer << " layer's reset left these globals as the test made them";
    kit_fresh_program();
    EXPECT_THAT(program_image_differences(program_image_at_start(), program_image_take()), ::testing::IsEmpty())
        << "the fresh program left these globals as the test made them";
}
