// Stand-in for the cars' 3D shape banks (see the header): loads nothing.
#include "shell/car_shapes_pending.h"

void shape3d_load_car_shapes(const char*, const char*) {}
void shape3d_free_car_shapes() {}
