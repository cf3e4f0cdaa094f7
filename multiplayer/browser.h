#pragma once
// The server list of the browser screen: servers found through the master
// server (up to 100, with a filter text) or by a LAN search (up to 10), each
// then asked for its values and players and pinged at its game port, over
// the datagrams of platform/master_wire.h.
//
// Everything runs on the main thread: `browser_pump` reads what arrived and
// runs the list's callbacks below, under the list's lock, which the reading
// operations take too. An index at or past `browser_count` reads "" and
// false.
#include <cstdint>
#include <string>

extern uint8_t browser_internet;   // 1: the list comes through the master server
extern std::string browser_status;  // "Idle" or "Scanning..."
extern int32_t browser_count;
// Set while the list is still working; only the advertising server's check
// sets it, so it stays 0 in a client.
extern uint8_t browser_busy;

bool browser_reset();
// Asks the master server ("metaserverIP", port 3007 unless it names one)
// for up to 100 servers that pass the filter lines ("rule.password = 0\n").
bool browser_list_internet(const char* filter);
// Searches the LAN: a query to each address of "lan_query_address" at the
// port (the servers' game port).
bool browser_list_lan(int port);
// Reads what arrived, asks again what went unanswered and ends the list
// when it is complete.
void browser_pump();

const char* browser_server_value(int index, const char* key);
// Byte-wise: numbers sort as text (100 before 20). The key is kept and every
// later change sorts by it again; a null key stops that.
void browser_sort(const char* key);
bool browser_first_player(int index);
bool browser_next_player();
const char* browser_player_value(const char* key);
bool browser_first_rule(int index);
bool browser_next_rule();
// Null past the end.
const char* browser_rule_key();
const char* browser_rule_value();

// Whether a list object exists, and whether its list is still working (the
// master's reply, a server's values or its ping outstanding).
bool browser_exists();
bool browser_working();
// Deletes the list object and resets the status (the clean-up at exit).
void browser_close();

// The list's callbacks, run by `browser_pump`; one for a server id without
// an entry does nothing. `ipv4` is in host byte order.
void browser_on_list_started();
void browser_on_server_found(int id, const char* address, const char* hostport, uint32_t ipv4);
void browser_on_list_complete();
void browser_on_values_begin(int id);
void browser_on_value(int id, const char* key, const char* value);
void browser_on_values_complete(int id);
void browser_on_players_begin(int id);
// `detail` holds team, skin, score, ping and time, each ended by ';'.
void browser_on_player(int id, const char* name, const char* detail);
void browser_on_players_complete(int id);
void browser_on_ping(int id, double seconds);

// Reads one datagram from `ipv4`:`port` as the list client does (what the
// pump does with each one; the fuzz target's entry).
void browser_read_datagram(uint32_t ipv4, uint16_t port, const uint8_t* data, size_t size);
