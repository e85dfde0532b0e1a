// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit: the car data builders now live in the data kit, which the sample-
// data generator shares; this header keeps tests written against the kit's
// old path building.
#pragma once

#include "tools/datakit/car_data_builder.h"
