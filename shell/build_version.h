// SPDX-License-Identifier: GPL-2.0-or-later
// The build's version texts: the source revision it was built from and the
// version line that "--version" and the options screen show.
#pragma once

// The build's source revision as printed by "--version".
const char* build_revision_text();
// "Version ", that revision, " (", the build date, ")": the version line of
// "--version" and of the options screen.
const char* build_version_text();
// Program start of the module's state.
void build_version_reset();
