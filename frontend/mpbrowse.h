#pragma once
// The server browser (screen id 29, multiplayer program only): the servers
// found on the LAN or through the master server, a search type, a
// connection speed and three filters, a sortable list of eight rows a page,
// the chosen server's details and players, and join (after the multiplayer
// form) or back. Join stores the choices and the server in the
// configuration, where the client's connect step finds them.
//
// The list's change notice may come from another thread; it only sets
// `mpbrowse_changed`. Everything else runs on the game's thread.
#include <atomic>
#include <cstdint>
#include <string>

#include "frontend/kit.h"

extern uint8_t mpbrowse_active;
extern std::atomic<uint8_t> mpbrowse_changed;
extern int32_t mpbrowse_type;     // 0 LAN, 1 Internet
extern int32_t mpbrowse_speed;    // 0..5, shown and stored only
extern int32_t mpbrowse_filters;  // 1 no password, 2 dedicated, 4 fleet
extern int16_t mpbrowse_count;
extern int16_t mpbrowse_first;     // first server shown, on the eight-row grid
extern int16_t mpbrowse_selected;  // -1 none
extern int32_t mpbrowse_marked;    // row drawn highlighted, -1 none
extern int16_t mpbrowse_player_first;
extern int32_t mpbrowse_player_count;
extern std::string mpbrowse_host;
extern std::string mpbrowse_address;
extern fe_bitmap mpbrowse_icons[3];  // password, dedicated, fleet

inline constexpr int mpbrowse_rows = 8;
inline constexpr int mpbrowse_player_rows = 9;
inline constexpr int mpbrowse_lan_port = 2302;
// The longest server or player text drawn or stored, in bytes.
inline constexpr size_t mpbrowse_text_chars = 63;

// The spot values of the buttons (the loop's answers).
enum : int { mpbrowse_join = 1, mpbrowse_back = 2, mpbrowse_refresh_button = 4 };

int mpbrowse_screen();
void mpbrowse_setup();
void mpbrowse_search();
void mpbrowse_finish();
void mpbrowse_draw_options();
void mpbrowse_update_count();
void mpbrowse_draw_list();
void mpbrowse_draw_row(int server, bool highlighted);
void mpbrowse_draw_details();
void mpbrowse_refresh();
// The server list changed (any thread).
void mpbrowse_notify_changed();
void mpbrowse_notify_progress();
bool mpbrowse_is_active();

int mpbrowse_type_clicked(fe_hotspot* spot);
int mpbrowse_speed_clicked(fe_hotspot* spot);
int mpbrowse_filter_clicked(fe_hotspot* spot);
int mpbrowse_row_clicked(fe_hotspot* spot);
int mpbrowse_sort_clicked(fe_hotspot* spot);
int mpbrowse_page_clicked(fe_hotspot* spot);
int mpbrowse_players_clicked(fe_hotspot* spot);

// The master server's rule filter for the filter bits.
std::string mpbrowse_filter_text(int filters);
// The name of a "server_maxconnection" value (its low byte).
const char* mpbrowse_max_connection_name(int value);
// A text from a server made safe to draw or store: control characters
// dropped, cut to `limit` bytes.
std::string mpbrowse_clean(const char* text, size_t limit = mpbrowse_text_chars);
// The details line of a server of the list.
std::string mpbrowse_details_line(int server);
// The browser key a sort spot's value sorts by; null for another value.
const char* mpbrowse_sort_key(int value);

// The screen's state back to its start (tests).
void mpbrowse_reset();
