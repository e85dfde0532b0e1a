// Program-start values of every render-layer global; the test kit's fresh
// program calls it after the lower layers' resets.
#pragma once

void render_reset();
