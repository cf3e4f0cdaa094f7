#include "core/program_mode.h"

bool multiplayer_program = true;
uint8_t console_mode = 0;
uint8_t network_client = 0;
uint8_t dedicated_server = 1;

void program_mode_reset() {
    multiplayer_program = true;
    console_mode = 0;
    network_client = 0;
    dedicated_server = 1;
}
