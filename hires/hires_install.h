// Installs the high-resolution layer into the hook tables of the layers below
// it: the 2D mirror and the frame of the classic renderer, the memory
// manager's forgetting of ranges, and the video layer's picture, mode-13h
// forgetting and process-exit release.
#pragma once

void hires_install_hooks();
