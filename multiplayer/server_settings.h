#pragma once
// The dedicated server's settings file, qvsetupmp.ini in the game folder:
// read only, through the profile functions (a missing file or key gives the
// default). The server reads its own keys at session creation; a client
// reads only the master-server host.
#include <cstdint>
#include <string>

extern std::string mp_settings_path;  // "<game folder>\qvsetupmp.ini"
extern char server_name[256];
extern char server_password[256];  // never written to a log or a trace
extern char server_welcome_message[256];
extern int32_t server_type;
extern int32_t server_dedicated;
extern int32_t server_fleet;
extern int32_t spawn_time;
extern int32_t start_delay;
extern int32_t server_bandwidth_limit;  // bits a second; 0 no limit
extern int32_t server_port;             // the port the session listens on; 0 a free one

// Builds `mp_settings_path` on the game folder.
void mp_settings_path_build();
// The server's keys of section "server" (not the port, bandwidth, speed cap,
// remote password or master-server keys) and every key of "game". The client
// count starts again at 0; the client limit becomes the key's value clamped
// to 1..32. A file that holds a password and is readable by others gets a
// warning line.
void mp_read_server_settings();
// The session's keys: `server_port`, `server_bandwidth_limit` and
// `server_maxconnection` (into `mp_rate_cap`).
void mp_read_session_settings();
// The starting scenario when "+scenario" gave none: the first key of
// "game.scenarios" present, from scenario0000 on, cut to 8 characters; else
// "MP0000".
void mp_choose_scenario();
// "remote_password": empty when the remote administration stays off.
std::string mp_read_remote_password();
// "remote_admin_from": the addresses that may administer the server
// (127.0.0.1 without it).
std::string mp_read_remote_admin_from();
// The lobby server's port ("metaserverPORT"; 9000 without it).
int mp_lobby_server_port();
// The master server's host ("metaserverIP"; 127.0.0.1 without it), in one
// 256-byte buffer.
const char* mp_master_host();
// Where a LAN search sends its query ("lan_query_address": addresses
// separated by blanks or commas, a LAN installation's broadcast address among
// them; 127.0.0.1 without it).
std::string mp_lan_query_address();

// The defaults back (tests).
void mp_server_settings_reset();
