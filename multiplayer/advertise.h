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

// Set once advertising has started; cleared when the server closes.
extern uint8_t advertising_on;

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
