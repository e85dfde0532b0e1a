// SPDX-License-Identifier: GPL-2.0-or-later
// The build's version texts (see the header).
#include "shell/build_version.h"

#include <cstdio>
#include <cstring>

#ifndef MOLTAVEX_SOURCE_REVISION
// Without a revision given at build time the text is "unknown", which is not all hex digits and so
// is never shortened.
#define MOLTAVEX_SOURCE_REVISION "unknown"
#endif

namespace {

bool is_hex_digits(const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// The version texts, as last built.
char revision_text[64];
char version_text[96];

} // namespace

const char* build_revision_text()
{
    char (&text)[64] = revision_text;
    const char* full = MOLTAVEX_SOURCE_REVISION;
    std::snprintf(text, sizeof text, "%s", full);
    // A hex revision of 8 or more digits keeps its first 7, so a 40-digit hash shows 7 digits;
    // shorter or non-hex revisions stay whole.
    if (std::strlen(full) >= 8 && is_hex_digits(full)) text[7] = '\0';
    return text;
}

const char* build_version_text()
{
    char (&text)[96] = version_text;
    // Each call rewrites the same static buffer, so an earlier returned text changes too.
    std::snprintf(text, sizeof text, "Version %s (%s)", build_revision_text(), __DATE__);
    return text;
}

void build_version_reset()
{
    std::memset(revision_text, 0, sizeof revision_text);
    std::memset(version_text, 0, sizeof version_text);
}
