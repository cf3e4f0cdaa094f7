#pragma once
// What a dedicated server advertises to the server lists: its seven server
// keys, its rules and one row a player, gathered as the pairs of our list
// datagrams (platform/master_wire.h): the server keys as they are named,
// each rule as "rule.KEY", each player row as "player.N.name" and
// "player.N.detail". The callbacks run in the server's network step on the
// main thread, so they read the client table while nothing changes it.
#include <cstdint>
#include <vector>

#include "platform/platform.h"

// The most queries and pings the game port answers from one address in a
// second; the rest are ignored.
inline constexpr int advertise_queries_per_second = 20;

// Set once advertising has started; cleared when the server closes.
extern uint8_t advertising_on;
// 1 when the server advertises through the master server ("metaserverIP",
// port 3007 unless it names one), 0 on the LAN only.
extern uint8_t advertise_via_master;
// The kit clock (seconds) of the last refresh of the description.
extern double advertise_last_refresh;

// The server's start of advertising, once its session exists: none with
// "-nms"; through the master server when `server_type` is not 0.
void mp_start_advertising(int port);
// Makes the advertiser (when there is none): the server's game port answers
// LAN queries and pings with its description from now on, up to
// `advertise_queries_per_second` from one address. Always true.
// The port and the session address are the kit's own: both arguments are
// kept for the callers and not used.
bool advertise_start(int port, bool via_master, const char* url);
// Sends the refreshed description to the master server when a refresh made
// one due; false when nothing advertises.
// (The address is the kit's own; the argument is not used.)
bool advertise_heartbeat(const char* url);
// The periodic refresh: the description anew at most once a second on the
// LAN and every 5 seconds through the master; the list's busy flag.
bool advertise_check();
// Tells the master the server is gone and stops answering.
void advertise_stop();
// The clean-up at exit (the server list and the advertiser), registered once.
void advertise_register_cleanup();
// The check and the heartbeat of the server's network step, while advertising.
void mp_advertise_step();

// The description being gathered (the callbacks below fill it).
extern std::vector<platform::ms_pair> advertise_description;

void advertise_server_info(const char* hostname, const char* game, const char* map, const char* game_version,
                           const char* password, int client_count, int client_limit);
void advertise_rule(const char* key, const char* value);
// The detail text "%s;%s;%s;%s;%s;" of team, skin, score, ping and time.
void advertise_player(const char* name, const char* team, const char* skin, const char* score, const char* ping,
                      const char* time);

// The server's values through the three operations above, while
// `advertising_on` is set. "password" is "1" when the server asks for one,
// so a private server does not pass a filter for open ones.
void mp_advertise_server_info();
void mp_advertise_rules();
// One row for each connected record of slots 0 to 32 whose race and caste
// are both below 128, in slot order.
void mp_advertise_players();
