// Keyboard, mouse and joystick input of the emulated machine.
#pragma once

// Waits for a key (pumping events, 1 ms between polls). A quit or window-close
// request ends the wait like a key. Returns at once when no event source runs.
void flush_stdin();
