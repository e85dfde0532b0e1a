// SPDX-License-Identifier: GPL-2.0-or-later
// The sample cars' shape banks: a body box with a cabin, four wheels built
// from the car's wheel base points, tail lights, three levels of detail (the
// showroom's "car0" at its own scale) and four pieces of debris, in three
// colour variants.
#include "tools/sampledata/car_shapes.h"

#include <algorithm>
#include <tuple>

#include "tools/sampledata/shape_builder.h"

// Body boxes and wheel base points as the car data gives them.
const std::array<car_body, SAMPLE_CAR_COUNT> sample_car_bodies = {{
    {"COUN", 32, 60, 90, 38, 62, -58, {4, 1, 14}},
    {"ZORA", 30, 55, 85, 36, 60, -56, {12, 9, 10}},
    {"BULK", 34, 75, 100, 44, 66, -64, {6, 2, 7}},
}};

namespace {

constexpr uint8_t PAINT_GLASS = 0;
constexpr uint8_t PAINT_TYRE = 0;  // the wheel takes this paint and the two after it
// The tail lights: the race view draws this paint as the lights, lit while the
// car brakes.
constexpr uint8_t PAINT_TAIL_LIGHT = 45;
constexpr uint8_t PAINT_HEADLIGHT = 15;

std::vector<uint8_t> body_paints(const car_body& car) { return {car.paints[0], car.paints[1], car.paints[2]}; }

// The four wheels' vertices at 8..31 (own vertices, added first): per wheel
// the outer disc's centre, its points above and ahead of the centre, then the
// inner disc's centre and the same two points.
// (scale: the size of the shape against the car data's units.)
std::array<std::vector<int>, 4> wheel_vertices(shape_builder& b, const car_body& car, double scale)
{
    std::array<std::vector<int>, 4> wheels;
    for (int w = 0; w < 4; w++) {
        const std::array<int16_t, 2> base = car_wheel_base(car, w);
        const double x = base[0], z = base[1];
        const double outer = x < 0 ? x - CAR_WHEEL_HALF_WIDTH : x + CAR_WHEEL_HALF_WIDTH;
        const double inner = x < 0 ? x + CAR_WHEEL_HALF_WIDTH : x - CAR_WHEEL_HALF_WIDTH;
        const double r = CAR_WHEEL_RADIUS;
        std::vector<int> v;
        for (double disc : {outer, inner}) {
            v.push_back(b.own_vertex({disc * scale, r * scale, z * scale}));
            v.push_back(b.own_vertex({disc * scale, 2.0 * r * scale, z * scale}));
            v.push_back(b.own_vertex({disc * scale, r * scale, (z + r) * scale}));
        }
        wheels[static_cast<size_t>(w)] = v;
    }
    return wheels;
}

// The wheels, first of all the primitives.
void add_wheels(shape_builder& b, const car_body& car, double scale)
{
    for (const std::vector<int>& v : wheel_vertices(b, car, scale)) b.wheel(v, {PAINT_TYRE});
}

// The body box; with wheels given, its sides carry them: each wheel is
// attached to the side it stands out from, drawn right after that side and
// only when that side faces the eye. A wheel sorted by its own depth among
// the box's faces is drawn over the body from some angles; beside the box
// (the wheels stand outside its sides) it is in front of its side and behind
// the body when that side is turned away.
void add_body(shape_builder& b, const car_body& car, bool detailed, double scale = 1,
              const std::array<std::vector<int>, 4>* wheels = nullptr)
{
    const double hw = car.half_width * scale, h = car.height * scale, hl = car.half_length * scale;
    const double waist = h * 0.55, floor = CAR_WHEEL_RADIUS * 0.6 * scale;
    if (wheels == nullptr) {
        b.box({-hw, floor, -hl}, {hw, waist, hl}, body_paints(car));
    } else {
        b.polygon({{-hw, waist, -hl}, {-hw, waist, hl}, {hw, waist, hl}, {hw, waist, -hl}}, {0, 1, 0}, body_paints(car));
        b.polygon({{-hw, floor, -hl}, {-hw, waist, -hl}, {hw, waist, -hl}, {hw, floor, -hl}}, {0, 0, -1}, body_paints(car));
        b.polygon({{-hw, floor, hl}, {-hw, waist, hl}, {hw, waist, hl}, {hw, floor, hl}}, {0, 0, 1}, body_paints(car));
        // Wheels 0 and 3 stand at -x, 1 and 2 at +x.
        for (const auto& [side, first, second] : {std::tuple{-1.0, 0, 3}, std::tuple{1.0, 1, 2}}) {
            const double x = side * hw;
            b.polygon({{x, floor, -hl}, {x, waist, -hl}, {x, waist, hl}, {x, floor, hl}}, {side, 0, 0}, body_paints(car));
            b.wheel((*wheels)[static_cast<size_t>(first)], {PAINT_TYRE}, SHAPE_FLAG_ATTACHED);
            b.wheel((*wheels)[static_cast<size_t>(second)], {PAINT_TYRE}, SHAPE_FLAG_ATTACHED);
        }
    }
    // The cabin: a windscreen sloping back from the bonnet, a flat roof and
    // a rear window.
    const double cw = hw - 4 * scale, front = hl * 0.35, screen = hl * 0.05, back = -hl * 0.6, rear = -hl * 0.8;
    const std::vector<uint8_t> glass = detailed ? std::vector<uint8_t>{PAINT_GLASS} : body_paints(car);
    b.polygon({{-cw, waist, front}, {-cw, h, screen}, {cw, h, screen}, {cw, waist, front}}, {0, 1, 1}, glass);
    b.polygon({{-cw, h, screen}, {-cw, h, back}, {cw, h, back}, {cw, h, screen}}, {0, 1, 0}, body_paints(car));
    b.polygon({{-cw, waist, rear}, {-cw, h, back}, {cw, h, back}, {cw, waist, rear}}, {0, 1, -1}, glass);
    for (double side : {-1.0, 1.0})
        b.polygon({{side * cw, waist, front}, {side * cw, h, screen}, {side * cw, h, back}, {side * cw, waist, rear}},
                  {side, 0, 0}, detailed ? glass : body_paints(car));
    // Tail lights just behind the rear face, headlights just ahead of the front.
    for (double side : {-1.0, 1.0}) {
        const double x0 = side * (hw - 12 * scale), x1 = side * (hw - 3 * scale);
        const double low = waist - 12 * scale, high = waist - 4 * scale, out = scale;
        b.polygon({{x0, low, -hl - out}, {x0, high, -hl - out}, {x1, high, -hl - out}, {x1, low, -hl - out}},
                  {0, 0, -1}, {PAINT_TAIL_LIGHT});
        if (detailed)
            b.polygon({{x0, low, hl + out}, {x0, high, hl + out}, {x1, high, hl + out}, {x1, low, hl + out}},
                      {0, 0, 1}, {PAINT_HEADLIGHT});
    }
}

}  // namespace

double car_showroom_scale(const car_body& car)
{
    return std::min<double>(CAR_SHOWROOM_SCALE, static_cast<double>(CAR_SHOWROOM_HEIGHT) / car.height);
}

std::array<int16_t, 2> car_wheel_base(const car_body& car, int wheel)
{
    const int16_t x = (wheel == 1 || wheel == 2) ? car.wheel_x : static_cast<int16_t>(-car.wheel_x);
    return {x, wheel < 2 ? car.front_z : car.rear_z};
}

bool car_detailed_shape(const car_body& car, std::vector<named_shape_spec>* out, const char* id, std::string* error)
{
    shape_builder b(static_cast<uint8_t>(car.paints.size()));
    add_wheels(b, car, 1);
    add_body(b, car, true, 1);
    return b.finish_named(id, out, error);
}

bool car_bank_shapes(const car_body& car, std::vector<named_shape_spec>* out, std::string* error)
{
    out->clear();
    const uint8_t variants = static_cast<uint8_t>(car.paints.size());
    {
        shape_builder b(variants);
        const std::array<std::vector<int>, 4> wheels = wheel_vertices(b, car, car_showroom_scale(car));
        add_body(b, car, true, car_showroom_scale(car), &wheels);
        if (!b.finish_named("car0", out, error)) return false;
    }
    {
        shape_builder b(variants);
        add_wheels(b, car, 1);
        add_body(b, car, false);
        if (!b.finish_named("car1", out, error)) return false;
    }
    {
        shape_builder b(variants);
        b.box({-static_cast<double>(car.half_width), 0, -static_cast<double>(car.half_length)},
              {static_cast<double>(car.half_width), car.height * 0.8, static_cast<double>(car.half_length)}, body_paints(car));
        if (!b.finish_named("car2", out, error)) return false;
    }
    // Debris: bent panels and a loose box in the body's colours.
    const double s = car.half_width * 0.6;
    const std::vector<std::vector<point3>> shards = {
        {{0, 0, 0}, {s, 0, 0}, {0, s * 0.6, s * 0.8}},
        {{-s, 0, -s * 0.5}, {-s, s * 0.3, s * 0.5}, {s, s * 0.3, s * 0.5}, {s, 0, -s * 0.5}},
        {{0, 0, 0}, {s * 0.8, s * 0.2, 0}, {s * 0.5, s * 0.7, s * 0.4}, {0, s * 0.4, s * 0.6}},
    };
    for (int i = 0; i < 4; i++) {
        shape_builder b(variants);
        if (i < 3)
            b.polygon(shards[static_cast<size_t>(i)], {0, 1, 0}, body_paints(car), SHAPE_FLAG_DOUBLE_SIDED);
        else
            b.box({-s * 0.3, 0, -s * 0.3}, {s * 0.3, s * 0.5, s * 0.3}, body_paints(car), true);
        if (!b.finish_named("exp" + std::to_string(i), out, error)) return false;
    }
    return true;
}
