#pragma once
// The multiplayer sessions: the dedicated server's run (its session is made
// by the first network step, multiplayer/network.h) and its close; the
// client's run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct dynamic;

// What the sessions need of the application above them; filled by start-up.
// An entry that is null is skipped.
struct mp_host_hook_table {
    int (*main_loop)();          // one game run; returns its exit state
    void (*start_world)();       // the server's world at the 3D view, tactical map view
    void (*flush_world)();       // the server's world emptied after its run
    void (*pump_messages)();     // the window's messages
    int (*ms_to_next_tick)();    // how long until the main loop's next world tick
    // A popup list (the command interface's menu engine): opened centred
    // with its title and rows, closing the menus open before it.
    void (*open_list)(const char* title, const std::vector<std::string>& rows);
    // A line of the chat panel and the chat log: its time (seconds since
    // 1970), the sender's player number (0 the server) and the text.
    void (*chat_add_line)(int64_t time, int sender, const char* text);
    // The server connection is gone: the open menus close and the notice
    // that the server disconnected opens.
    void (*server_disconnected)();

    // The client's screens.
    // One frame with a notice line ("Waiting for server...", the respawn
    // countdown).
    void (*draw_notice)(const char* text);
    // Opens a notice of the connection screen (`mp_notice`) as a popup menu.
    void (*open_notice)(int notice);
    // One frame of the connection screen's open popup (drawn, the mouse
    // passed to it); false once it was closed.
    bool (*notice_frame)();
    void (*close_menus)();
    // The password prompt's line: `reset` empties it; otherwise it takes the
    // next typed key and draws the prompt with the line. 1 Enter, 2 Escape,
    // else 0; `line` holds the text typed so far.
    int (*password_step)(bool reset, char* line, size_t size);
    // A life's world: the 3D view, the restart, the player's queued crew
    // messages, radio messages and chat lines dropped, the sound set up.
    void (*restart_life)();
    // The object the local player controls, or null.
    dynamic* (*controlled_object)();
    // Launches the player's craft from its station (the craft-record slot);
    // with `only_when_placed`, true once it was placed.
    bool (*launch)(bool only_when_placed, int slot);
    // The front end between lives (its roster first); the screen the player
    // left it for (20 the 3D view).
    int (*enter_frontend)();
    // The server list changed (multiplayer/browser.h): the browser screen
    // shows it anew.
    void (*mpbrowse_notify_changed)();
};

// The notices of the client's connection screen.
enum mp_notice : int {
    mp_notice_connecting = 0,
    mp_notice_connect_failed = 1,
    mp_notice_version_mismatch = 2,
};
extern mp_host_hook_table mp_host_hooks;

// The dedicated-server run: starts the world, runs the main loop and, when it
// returns, logs the shutdown and flushes the world.
void mp_server_session();
// The client run (multiplayer/client_session.h): connects, then plays one
// life after another; the main loop's last exit state.
int mp_client_session();
// The longest the dedicated server's network step waits for the next world
// tick (the step is `mp_process_messages`, multiplayer/network.h).
constexpr int mp_max_wait_ms = 10;
// Makes the kit session and the session channel that owns it.
void mp_create_session();
// The server's network step while it has no channel: the session, the
// settings, the listening host and the "Init Succeeded" line; a host that
// cannot listen is fatal (exit code -1). Then advertising and, with "-gtl",
// the lobby client, whose status line is shown; a lobby that does not start
// is switched off.
void mp_server_create();
// Logs that the server closes its connections and for how long it was up,
// logs out of the lobby and drops every peer (WM_QUIT).
void mp_server_close();
// "Server active for D Days H Hours,M Minutes,S Seconds".
std::string mp_uptime_text(int64_t seconds);
// Wall-clock seconds when the server's session was made; 0 before.
extern int64_t server_start_time;
// Clears the docked bit of the player's craft.
void mp_clear_docked();
