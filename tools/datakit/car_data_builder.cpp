// SPDX-License-Identifier: GPL-2.0-or-later
// Builders of car and opponent data files (see the header).
#include "tools/datakit/car_data_builder.h"

#include "tools/datakit/resource_builder.h"

namespace car_kit {

namespace {

// Lays out a car's readable fields as the fixed 772-byte "simd" record. It then wraps that record,
// with the name and description texts, or an opponent's entries, in resource files through
// build_resource_file. Values are written little-endian at fixed offsets into a zero-filled
// buffer, so any byte not set stays zero.
void put16(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// At most `limit` byte pairs from `at`.
void put_pairs(std::vector<uint8_t>& b, size_t at, const std::vector<std::array<uint8_t, 2>>& pairs, size_t limit)
{
    // Pairs past limit are dropped, and slots after the given pairs stay zero; for example, 40
    // steering points keep only the first 31.
    for (size_t i = 0; i < pairs.size() && i < limit; ++i) {
        b[at + 2 * i] = pairs[i][0];
        b[at + 2 * i + 1] = pairs[i][1];
    }
}

} // namespace

std::vector<uint8_t> encode_simd(const car_fields& car)
{
    // The last field ends exactly here: rev counter points start at 516 and take 2 × 128 bytes,
    // and 516 + 256 = 772. Offsets 1, 166–173 and 176–179 are never written and stay zero.
    std::vector<uint8_t> b(772, 0);
    b[0] = car.gear_count;
    put16(b, 2, car.mass);
    put16(b, 4, car.drag);
    put16(b, 6, car.idle_rpm);
    put16(b, 8, car.downshift_rpm);
    put16(b, 10, car.upshift_rpm);
    put16(b, 12, car.max_rpm);
    for (int g = 0; g < 7; ++g) {
        put16(b, 14 + 2 * g, car.gear_ratio[g]);
        put16(b, 28 + 4 * g, car.knob_x[g]);
        put16(b, 30 + 4 * g, car.knob_y[g]);
    }
    put16(b, 56, car.aero_coefficient);
    b[58] = car.low_speed_torque;
    // The flat torque value fills all 104 entries first, and the curve then overwrites only as
    // many entries as it has; a 10-entry curve leaves entries 10 to 103 at torque.
    for (int i = 0; i < 104; ++i) b[59 + i] = car.torque;
    for (size_t i = 0; i < car.torque_curve.size() && i < 104; ++i) b[59 + i] = car.torque_curve[i];
    put16(b, 164, car.base_grip);
    for (int i = 0; i < 10; ++i) put16(b, 180 + 2 * i, car.surface_grip[i]);
    for (int i = 0; i < 4; ++i) put16(b, 200 + 2 * i, car.collision_box[i]);
    put16(b, 208, car.car_height);
    for (int w = 0; w < 4; ++w)
        for (int a = 0; a < 3; ++a) put16(b, 210 + 6 * w + 2 * a, car.wheel_points[w][a]);
    put16(b, 174, car.needle_colours);
    put_pairs(b, 234, car.steering_marker, 31);
    put16(b, 296, car.speedometer_x);
    put16(b, 298, car.speedometer_y);
    put16(b, 300, car.speedometer_positions);
    put_pairs(b, 302, car.speedometer_points, 104);
    put16(b, 510, car.rev_counter_x);
    put16(b, 512, car.rev_counter_y);
    put16(b, 514, car.rev_counter_positions);
    put_pairs(b, 516, car.rev_counter_points, 128);
    return b;
}

std::vector<uint8_t> car_resource(const car_fields& car, const std::string& name, const std::string& description)
{
    // The one name text is stored under both "gnam" and "gsna".
    std::vector<resource_entry_spec> entries = {{"simd", encode_simd(car)}, {"gnam", text_entry(name)}, {"gsna", text_entry(name)}};
    if (!description.empty()) entries.push_back({"edes", text_entry(description)});
    return build_resource_file(entries);
}

std::vector<uint8_t> opponent_resource(const opponent_fields& opp)
{
    std::vector<resource_entry_spec> entries;
    if (opp.has_name) entries.push_back({"enam", text_entry(opp.name)});
    if (opp.has_path) entries.push_back({"path", std::vector<uint8_t>(8, 0)});
    if (!opp.description.empty()) entries.push_back({"edes", text_entry(opp.description)});
    // Entries keep this order: name, path (eight zero bytes), description, the extra entries, then
    // "sped" last.
    entries.insert(entries.end(), opp.extra.begin(), opp.extra.end());
    if (opp.has_sped) entries.push_back({"sped", opp.sped});
    return build_resource_file(entries);
}

} // namespace car_kit
