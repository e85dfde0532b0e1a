// The replay image globals shared by replay loading, saving and the race.
#include "runtime/replay_buffers.h"

uint8_t gameconfig[GAME_CONFIG_BYTES];
uint8_t* replay_header_buffer;
uint8_t* replay_input_buffer;
