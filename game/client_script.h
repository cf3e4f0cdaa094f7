#pragma once
// A multiplayer client driven by a test: the command line's "+input FILE"
// feeds it an input script (input_script.h) and "+dump FILE" writes the
// world dump (world_dump.h) with the client's network records when the
// client ends. Neither is a player's option.
#include <string>

// The files the command line named; empty when none.
extern std::string client_script_path;
extern std::string client_dump_path;

// Reads the script of `client_script_path`; false, with the fault said on
// standard error and in the log, when it cannot be read or has a bad line.
bool client_script_open();
// At the start of each main-loop frame of a client: the script's events
// whose frame has come. Frames are the world's 100 ms ticks counted from
// the first frame in which the player controls an object.
void client_script_frame();
// Writes the dump (once; later calls write nothing).
void client_script_finish();
// The network part of the dump: the own slot, each player's record, the
// player's controlled object's id and where it was at the script's frame 0.
std::string client_network_dump_text();

// Start values (tests).
void client_script_reset();
