// SPDX-License-Identifier: GPL-2.0-or-later
// The decoded track-plane table and the pointer to the table in use.
#include "simulation/track_planes.h"

track_plane decoded_planes[TRACK_PLANE_COUNT];
track_plane* planptr = decoded_planes;
