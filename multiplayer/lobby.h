#pragma once
// The lobby-service client of a dedicated server started with "-gtl": the
// server logs in to the lobby server through the lobby library, selects its
// game and publishes a server record, refreshed once a minute and at once
// when players come, go or change.
//
// The lobby library is no part of the program. The registry value lobby/path
// (platform/registry.h) names the lobby folder, an absolute path that holds
// the library "liblobby.so" and the login file "lobby_login.ini"
// ("[lobby]", then "login=" and "password="). The library is refused when it,
// or its folder, may be written by group or others; the login file is
// refused when group or others may read it. The process's current folder is
// never changed.
#include <cstddef>
#include <cstdint>
#include <string>

// The server record the library publishes (passed by address; little-endian).
#pragma pack(push, 1)
struct lobby_server_record {
    int32_t zero_first = 0;
    int32_t server_id = 0;  // 0 when published; the library fills in the lobby's id
    int32_t three = 3;
    int32_t zero_second = 0;
    char name[512] = {};
    char description[512] = {};
    char rules[512] = {};  // the rules text, empty until the first publication
    char unused[512] = {};
    int32_t port = 0;
    int32_t client_limit = 0;
    int32_t client_count = 0;
    int32_t published_clock = 0;  // the library's clock (seconds) at the last publication
    char extra[512] = {};         // "Test"
    int32_t library_word = 0;     // as the library's set-up leaves it
};
#pragma pack(pop)
static_assert(sizeof(lobby_server_record) == 2596);
static_assert(offsetof(lobby_server_record, server_id) == 4);
static_assert(offsetof(lobby_server_record, name) == 16);
static_assert(offsetof(lobby_server_record, description) == 528);
static_assert(offsetof(lobby_server_record, rules) == 1040);
static_assert(offsetof(lobby_server_record, unused) == 1552);
static_assert(offsetof(lobby_server_record, port) == 2064);
static_assert(offsetof(lobby_server_record, client_limit) == 2068);
static_assert(offsetof(lobby_server_record, client_count) == 2072);
static_assert(offsetof(lobby_server_record, published_clock) == 2076);
static_assert(offsetof(lobby_server_record, extra) == 2080);
static_assert(offsetof(lobby_server_record, library_word) == 2592);

// The library's entry points, looked up by these names (C linkage). Texts
// are 16-bit wide strings ending in a zero.
//   int32_t lobby_lib_new_client(void)                      a client, 0 on failure
//   int32_t lobby_lib_open(client, const uint16_t* host, int32_t port)     < 0 failure
//   int32_t lobby_lib_login(client, const uint16_t* login, const uint16_t* password)  < 0 failure
//   void    lobby_lib_select_game(client, int32_t game)
//   void*   lobby_lib_new_server_record(void* record)       sets the record up; null on failure
//   void    lobby_lib_update(void* record)                  takes the changed fields
//   int32_t lobby_lib_register(client, void* record)        < 0 failure; else the id is in the record
//   void    lobby_lib_close(client), lobby_lib_delete_record(void* record),
//           lobby_lib_delete_client(client), lobby_lib_close_delete(client)
//   int32_t lobby_lib_time(void)                            the library's clock in seconds
// (client is an int32_t handle.)
inline constexpr const char* lobby_library_file = "liblobby.so";
inline constexpr const char* lobby_login_file = "lobby_login.ini";

// The codes of a start that failed at a step.
inline constexpr uint32_t lobby_error_client = 0xdeadbeef;
inline constexpr uint32_t lobby_error_open = 0xdeadbee2;
inline constexpr uint32_t lobby_error_login = 0xdeadbee3;
inline constexpr uint32_t lobby_error_record = 0xdeadf00d;

// Loads the library once; a failure is reported (lobby_report) and never
// tried again.
bool lobby_load();
// Logs in, selects the game, creates and publishes the record (the server
// passes its port and 4). Publishes nothing, and succeeds, with "-nms" or a
// `server_type` other than 1. A missing or refused login file, like any
// failing step, reports its text and fails; the server then runs on
// without the lobby.
bool lobby_start(int port, int game);
// Refreshes and publishes the record: at once with `force`, else when a
// minute of the library's clock has passed since the last publication.
void lobby_publish(bool force);
// Closes the client and deletes the record.
void lobby_logout();
// "Lobby Server ID %d" while a record is published, else the last status
// line.
std::string lobby_status_text();
// The status line becomes "Lobby: " and the text; shown on the console in
// console mode with the debug log.
void lobby_report(const char* text);
// The record's rules text: the bandwidth limit, the connection-speed cap,
// the game settings and one line per player.
std::string mp_lobby_rules_text();

// The network step's publication when due, and the forced one of admission,
// removal, logon and the player-extra message: both only with "-gtl".
void mp_lobby_step();
void mp_lobby_publish_now();

// True from a successful start until logout or failure.
bool lobby_is_active();
// The code of the last failed start (0 none).
uint32_t lobby_last_error();
// Forgets the library, the client and every failure (tests).
void lobby_reset();
