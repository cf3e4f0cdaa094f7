#pragma once
// Which program runs and in what role. The command line of the application
// sets these once at start; the logs and every later subsystem read them, so
// they live below everything that reads them.
#include <cstdint>

extern bool multiplayer_program;  // qvrnmp (true) or qvrn: chosen by the program's command-line table
extern uint8_t console_mode;      // -console: the dedicated server's text console
extern uint8_t network_client;    // -c or "+connect"
extern uint8_t dedicated_server;  // starts 1; 0 for a client; chooses the log stem

// Puts the mode back to its start values (tests).
void program_mode_reset();
