// SPDX-License-Identifier: GPL-2.0-or-later
// The track-piece catalogue pointer and the bounded lookups into it.
#include "simulation/track_catalogue.h"

#include "simulation/generated/track_catalogue_data.h"

// The built-in catalogue; tests may install another one.
track_catalogue* track_catalogue_ptr = &track_catalogue_generated;

// Mend (all three lookups): the DOS program indexed its built-in tables
// without a bound; an element code beyond the catalogue, a connection beyond a
// piece's list or a vector beyond a connection's 2n + 3 gives null here, and
// the callers read that as no piece, the null connection or a zero vector.
track_object_info* trkObjectList_row(uint16_t element)
{
    if (track_catalogue_ptr == nullptr || track_catalogue_ptr->objects == nullptr) return nullptr;
    if (element >= track_catalogue_ptr->object_count) return nullptr;
    return &track_catalogue_ptr->objects[element];
}

const route_connection* track_object_connection(const track_object_info* info, uint16_t k)
{
    if (info == nullptr || info->connections == nullptr) return nullptr;
    if (k >= info->connections[0].count) return nullptr;
    return &info->connections[k];
}

const int16_t* route_connection_vector(const route_connection* c, uint16_t j)
{
    if (c->vectors == nullptr || j >= 2u * c->point_count + 3u) return nullptr;
    return c->vectors + 3 * j;
}
