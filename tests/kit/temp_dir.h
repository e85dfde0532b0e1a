// SPDX-License-Identifier: GPL-2.0-or-later
// Test fixture: a fresh temporary directory that becomes the working directory
// for the test and is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Absolute path of the temporary directory.
    const std::string& dir() const { return dir_; }
    // Writes bytes (or text) to a file relative to the directory; parents are created.
    void write_file(const std::string& relative, const std::vector<uint8_t>& bytes);
    void write_text(const std::string& relative, const std::string& text);
    std::vector<uint8_t> read_file(const std::string& relative) const;
    // Overwrites a file with bytes of a fixed pseudo-random sequence from the
    // seed, its length kept (a damaged file that no check of its size finds).
    void scramble_file(const std::string& relative, uint32_t seed);
    bool exists(const std::string& relative) const;
    void make_dir(const std::string& relative);

private:
    std::string dir_;
    std::string old_cwd_;
};
