/*
 * Holds the program's role and connection settings as plain globals with their start values.
 */
#include "core/program_mode.h"

bool multiplayer_program = true;
uint8_t console_mode = 0;
uint8_t network_client = 0;
uint8_t dedicated_server = 1;

uint8_t in_game = 1;
uint8_t auto_connect = 0;
char scenario_override[9] = "";
char connect_password[128] = "";
char connect_address[128] = "";
int connect_port = 0;
int up_rate = 0, down_rate = 0;
uint8_t up_rate_given = 0, down_rate_given = 0;
bool no_master_server = false;
uint8_t lobby_on = 0;
uint8_t net_beep = 0;

// Only the four role variables return; in_game, connect_password and the other network values stay
// as set.
void program_mode_reset() {
    multiplayer_program = true;
    console_mode = 0;
    network_client = 0;
    dedicated_server = 1;
}
