// The cockpit dashboard (see the header).
#include "shell/dashboard.h"

void setup_car_shapes(int16_t) {}
void dashboard_copy_panel(sprite*, const uint8_t*) {}
void dashboard_draw_overlap() {}
void dashboard_reset() {}
