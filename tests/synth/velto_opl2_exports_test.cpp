// SPDX-License-Identifier: GPL-2.0-or-later
// The shared library exports exactly its seven plain C functions: the dynamic
// symbol table is read with the toolchain's symbol lister.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include "kit/build_info.h"

namespace {

// Runs the symbol lister on the library and collects the last field of each output line, the
// symbol name; an empty set comes back if the pipe cannot be opened.
std::set<std::string> defined_dynamic_symbols(const std::string& library) {
    std::set<std::string> names;
    std::string command = VELTO_NM_PATH;
    command.append(" -D --defined-only \"").append(library).append("\"");
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return names;
    }
    char line[1024];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        // Strips line endings so names compare equal to the expected strings.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        // The last space is taken: "0000 T OPL2_Reset" yields "OPL2_Reset"; lines without a space
        // are skipped.
        const size_t space = text.rfind(' ');
        if (space != std::string::npos) {
            names.insert(text.substr(space + 1));
        }
    }
    // A failing lister shows up here as its own failure, not only as a mismatched set.
    EXPECT_EQ(pclose(pipe), 0);
    return names;
}

TEST(VeltoExports, OnlyTheSevenCFunctionsAreExported) {
    const std::set<std::string> expected = {
        "OPL2_Reset",    "OPL2_WriteReg",          "OPL2_WriteRegBuffered", "OPL2_Generate",
        "OPL2_GenerateResampled", "OPL2_GenerateStream", "OPL2_ReadStatus"};
    // Set equality fails on any extra export as well as any missing one.
    EXPECT_EQ(defined_dynamic_symbols(kit_opl2_library_path()), expected);
}

} // namespace
