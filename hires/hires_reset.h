// Program-start state of the high-resolution layer: the workers stopped,
// every buffer freed, the mode off at scale 4.
#pragma once

void hires_reset();
