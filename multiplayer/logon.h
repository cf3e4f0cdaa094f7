#pragma once
// A client's logon to the dedicated server and the players' records: the
// server admits a joined peer (`new_client`), challenges it for the password
// when the server has one, answers its logon, announces it, keeps every
// client's clock with time messages and answers requests for records.
//
// The password answer is the MD5 digest of "challenge:password"; the server
// compares all 32 bytes of the field in constant time. The challenge comes
// from the system's random source, so it differs at every admission.
#include <cstdint>

#include "multiplayer/clients.h"
#include "multiplayer/messages.h"

inline constexpr char mp_version_text[] = "1.00.05";

// Admits a peer the kit reports as newly joined: refused with a text on
// channel 127 and a drop when its address is banned or the server is full,
// else the first free slot,
// the challenge when the server has a password, and the first logon
// acknowledgement.
void new_client(int peer);

// Builders.
mpm_logon_ok mp_logon_message(int race, int caste, const char* name, const char* ship_name, const char* appearance,
                              int player_no, int32_t session_id, int32_t challenge, int32_t rate_cap);
mpm_logon_ok mp_logon_message(const mp_client& record, int32_t rate_cap);
mpm_password mp_password_message(int32_t challenge, const char* password);
mpm_client_update mp_client_update_message(const mp_client& record, bool own);
mpm_time mp_time_message();

// A non-zero 31-bit number from the system's random source.
int32_t mp_new_challenge();
// Whether a password field answers the challenge for the password: all 32
// bytes compared, in time independent of where they differ.
bool mp_password_matches(const uint8_t (&field)[32], int32_t challenge, const char* password);

// The record's address field from the kit's peer text "UDP@a.b.c.d:port";
// zero when it does not read so.
void mp_set_address(mp_client& record, const char* peer_text);

// The logon state of a client (its side of the handshake).
extern uint8_t logon_received;
extern char server_version[16];
extern int32_t pending_challenge;
extern uint8_t password_pending;

// The actions (registered in the network step's table).
void mpm_logon_ok_action(const mp_decoded& message, mp_client& from);
void mpm_password_action(const mp_decoded& message, mp_client& from);
void mpm_get_time_action(const mp_decoded& message, mp_client& from);
void mpm_send_client_action(const mp_decoded& message, mp_client& from);
void mpm_client_record_action(const mp_decoded& message, mp_client& from);  // 31, 32, 33
// The client's side: the server's clocks and players, and a player's record.
void mpm_time_action(const mp_decoded& message, mp_client& from);
void mpm_client_update_action(const mp_decoded& message, mp_client& from);
// The server's side of a client's populate request: its `populated_region`.
void mpm_populate_region_action(const mp_decoded& message, mp_client& from);

// A client's step: its own record compared with the game (region,
// experience, career, rank and craft choice); each change goes to the server.
void mp_send_own_changes();

// The logon globals back (tests).
void mp_logon_reset();
