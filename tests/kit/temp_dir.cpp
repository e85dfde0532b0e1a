// SPDX-License-Identifier: GPL-2.0-or-later
// Temporary-directory fixture for tests that touch files.
#include "kit/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

// mkdtemp fills in the XXXXXX of tmpl in place. If it fails, ASSERT_NE returns from SetUp before
// the working directory changes, leaving dir_ empty.
void TempDirTest::SetUp()
{
    old_cwd_ = fs::current_path().string();
    std::string tmpl = (fs::temp_directory_path() / "moltavex-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
}

// The error_code overloads keep TearDown from throwing. The old directory is restored before
// removal so the process never sits in a deleted directory.
void TempDirTest::TearDown()
{
    std::error_code ec;
    fs::current_path(old_cwd_, ec);
    fs::remove_all(dir_, ec);
}

// Truncation replaces any existing content, and a failed write fails the test case.
void TempDirTest::write_file(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    fs::path p = fs::path(dir_) / relative;
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << p;
}

void TempDirTest::write_text(const std::string& relative, const std::string& text)
{
    write_file(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

// A missing or unreadable file yields an empty vector.
std::vector<uint8_t> TempDirTest::read_file(const std::string& relative) const
{
    std::ifstream in(fs::path(dir_) / relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The state advances by a 32-bit multiply-add that wraps on overflow, and each byte takes its top
// eight bits. The same seed always gives the same bytes, and none of the old content survives.
void TempDirTest::scramble_file(const std::string& relative, uint32_t seed)
{
    std::vector<uint8_t> bytes = read_file(relative);
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    write_file(relative, bytes);
}

bool TempDirTest::exists(const std::string& relative) const { return fs::exists(fs::path(dir_) / relative); }

void TempDirTest::make_dir(const std::string& relative) { fs::create_directories(fs::path(dir_) / relative); }
