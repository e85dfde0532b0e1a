// SPDX-License-Identifier: GPL-2.0-or-later
// The sample data's report: the plane and wall tables in readable form, the
// use of the route-vector pool and the checks that passed.
#include <cstdio>
#include <string>

#include "tools/sampledata/data_writer.h"

namespace {

// Each value is passed as a long, so every conversion in the format must be %ld (or unused).
// Arguments left at their default 0 are passed but never read when the format has fewer
// conversions. Output longer than 255 characters is cut short by snprintf.
std::string line(const char* format, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0, long g = 0,
                 long h = 0, long i = 0)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e, f, g, h, i);
    return buffer;
}

}  // namespace

std::string report_text(const data_context& context)
{
    const compiled_catalogue& c = context.catalogue;
    const piece_set& set = context.set;
    std::string s = "Sample data report (written by sampledata)\n\n";

    // The use text of canonical plane i / 4 is printed only on the first of its four quarter
    // records (i % 4 == 0). For example, records 8 to 11 all belong to plane 2, and only record 8
    // carries its use.
    s += "Planes (\"plan\", 536 records = 134 canonical planes x 4 quarters; quarter q turned by 0, 768, 512, 256)\n";
    s += "record  roll pitch   origin x     y     z   normal x     y     z  use\n";
    for (int i = 0; i < PLANE_RECORDS; i++) {
        const track_plane& p = c.planes[i];
        s += line("%6ld %5ld %5ld %9ld %5ld %5ld %10ld %5ld %5ld", i, p.plane_roll, p.plane_pitch, p.origin_x, p.origin_y,
                  p.origin_z, p.normal_x, p.normal_y, p.normal_z);
        if (i % 4 == 0) s += "  plane " + std::to_string(i / 4) + ": " + set.planes[i / 4].use;
        s += "\n";
    }

    s += "\nWalls (\"wall\", 191 records: stored angle = negated heading of the line, start x, z in the element frame)\n";
    s += "wall angle     x     z  use\n";
    for (int w = 0; w < WALL_RECORDS; w++) {
        // Each wall record takes three consecutive words of c.walls: angle, x, z. Wall w starts at
        // index 3 * w.
        s += line("%4ld %5ld %5ld %5ld", w, c.walls[3 * w], c.walls[3 * w + 1], c.walls[3 * w + 2]);
        s += "  " + (set.walls[w].defined ? set.walls[w].use : std::string("unused")) + "\n";
    }

    s += "\nRoute-vector pool (legacy_track_vectors)\n";
    s += "entry  size  legacy offset  table\n";
    for (size_t t = 0; t < set.tables.size(); t++) {
        const int entry = c.table_entry[t];
        // The legacy offset gives each pool entry 6 units above a base of 3220. For example, entry
        // 10 shows as 3220 + 60 = 3280.
        s += line("%5ld %5ld %14ld  ", entry, static_cast<long>(set.tables[t].vectors.size()), 3220L + 6L * entry) +
             set.tables[t].name + " (" + std::to_string(set.tables[t].point_count) + " points)\n";
    }
    s += line("used %ld of %ld entries; %ld connection lists\n", c.pool_used, ROUTE_VECTOR_POOL,
              static_cast<long>(c.lists.size()));

    s += "\nChecks\n" + context.validation_summary;
    return s;
}
