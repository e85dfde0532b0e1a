// Installs the classic renderer into the hook tables of the layers below it:
// the screen as the fatal message's drawing target, and the render-time
// samples of the frame-rate overlay that the video layer measures.
#pragma once

void render_install_hooks();
