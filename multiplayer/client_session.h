#pragma once
// A multiplayer client's run: the connection to the dedicated server and its
// logon handshake (`mp_connect`), then one life after another (the respawn
// countdown, the world restart, the launch, the main loop, the player's
// objects withdrawn, the front end), until the player quits.
//
// What the run shows goes through `mp_host_hooks` (multiplayer/session.h):
// the notices, the password prompt, the front end and the world restart live
// above this floor.
#include <cstdint>
#include <string>

// The client's side of the handshake.
inline constexpr int mp_connect_passes = 4000;   // passes of 10 ms for the logon
inline constexpr int mp_launch_wait_ms = 15000;  // the longest wait to leave the station
extern char client_version[16];
extern uint8_t version_ok;     // 0 after the server answered with another version
extern int32_t prompt_state;   // the password prompt: 0 idle, 1 asking

// The byte rates the kit's send and receive limits take: the class rate of
// the MPConnectSpeed setting, or "+up" / "+down" (bits a second) / 8 when
// given; 0 means no limit.
struct mp_link_rates {
    uint32_t send = 0;
    uint32_t receive = 0;
};
mp_link_rates mp_client_link_rates(int speed_class, bool up_given, int up_bits, bool down_given, int down_bits);

// Joins the server of MPLastServerAddress ("host", "host:port" with 0 read as
// 2302, or a "SESSION://" URL), waits for its acknowledgement, checks the
// version, answers a password challenge ("+password" first, then the
// prompt) and sends the player's own logon. False when it did not log on
// (record 0 is then removed).
bool mp_connect();
// One step of the password prompt: 1 still asking, 0 an answer was sent, 2
// cancelled (Escape).
int mp_password_prompt();
// "CLIENT VERSION %s INCOMPATIBLE WITH SERVER VERSION %s|OK" filled in.
std::string mp_version_mismatch_text();
// The player's logon message to the server (each life's start and the
// connection's end).
void mp_send_own_logon();
// The notice of the respawn countdown for the milliseconds left: whole
// seconds, rounded up.
std::string mp_respawn_text(int32_t wait_ms);

// The client's state back (tests).
void mp_client_session_reset();
