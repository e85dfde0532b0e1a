// SPDX-License-Identifier: GPL-2.0-or-later
// The game's palette and mouse cursor from the "sdmain" bank: the 256 colours
// of its "!pal" picture, and the cursor windows made from "smou" and "mmou".
#pragma once

constexpr int PALETTE_BYTES = 768;

void load_palandcursor();
