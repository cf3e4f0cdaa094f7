#pragma once
// Stand-in for the multiplayer sessions until the network lands (the client
// and server sessions, the message step and the server close replace it):
// the dedicated server runs the main loop with a network step that only keeps
// the log open, pumps the window and waits for the next tick.
#include <cstdint>
#include <string>
#include <vector>

// What the sessions need of the application above them; filled by start-up.
// An entry that is null is skipped.
struct mp_host_hook_table {
    int (*main_loop)();          // one game run; returns its exit state
    void (*start_world)();       // the server's world at the 3D view, tactical map view
    void (*pump_messages)();     // the window's messages
    int (*ms_to_next_tick)();    // how long until the main loop's next world tick
    // A popup list (the command interface's menu engine): opened centred
    // with its title and rows, closing the menus open before it.
    void (*open_list)(const char* title, const std::vector<std::string>& rows);
};
extern mp_host_hook_table mp_host_hooks;

// The dedicated-server run: starts the world, runs the main loop and, when it
// returns, logs the shutdown and flushes the world.
void mp_server_session();
// The client run: connects and runs the main loop; its last exit state. The
// stand-in has no network: 1 (quit).
int mp_client_session();
// The per-frame network step. On a dedicated server it reopens the program
// log (debug_log_open), pumps the messages and waits for the next tick, at
// most `max_wait_ms`, so that an idle server sleeps instead of spinning.
void mp_process_messages(int frame_ms);
constexpr int mp_max_wait_ms = 10;
// Closes the server's connections (WM_QUIT).
void mp_server_close();
// Clears the docked bit of the player's craft.
void mp_clear_docked();
