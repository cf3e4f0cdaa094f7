#pragma once
// Which program runs and in what role. The command line of the application
// sets these once at start; the logs and every later subsystem read them, so
// they live below everything that reads them.
#include <cstdint>

extern bool multiplayer_program;  // qvrnmp (true) or qvrn: chosen by the program's command-line table
extern uint8_t console_mode;      // -console: the dedicated server's text console
extern uint8_t network_client;    // -c or "+connect"
extern uint8_t dedicated_server;  // starts 1; 0 for a client; chooses the log stem

// The network values of the multiplayer program's command line, set by its
// parse (game/command_line.h) and read by the sessions.
extern uint8_t in_game;        // starts 1; 0 for a dedicated server (-s)
extern uint8_t auto_connect;     // "+connect" with an address
extern char scenario_override[9];    // "+scenario"
extern char connect_password[128];   // "+password"; never logged, echoed or saved
extern char connect_address[128];    // "+connect" address without its port
extern int connect_port;             // its port (2302 unless one was given)
extern int up_rate, down_rate;       // "+up" and "+down", bits per second
extern uint8_t up_rate_given, down_rate_given;
// The multiplayer code's names for two of them.
inline char (&mp_scenario)[9] = scenario_override;
inline char (&command_line_password)[128] = connect_password;
extern bool no_master_server;            // -nms
extern uint8_t lobby_on;                 // -gtl
extern uint8_t net_beep;                 // -b (toggles)

// Puts the mode back to its start values (tests).
void program_mode_reset();
