#pragma once
// The game traffic between the player records and the session channel:
// `transmit` sends one message to one record, `Dispatch` decodes one
// received game message and runs its action for the record it came from,
// and `mp_process_messages` is the per-frame network step of the server and
// of a client. Both sides keep the password gate here: while a client's
// password answer is pending, the server sends it only logon and time
// messages and acts only on its logon, time-request and password messages.
//
// The server is the only authority over who said what: a sender-player byte
// must be the connection's own number (a chat line's is overwritten with
// it), a player-record message (31-33) must carry the sender's own number,
// and a type the sending side may not send is refused. Whatever fails the
// decoder or these checks is reported to the kit as malformed and acts on
// nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "multiplayer/clients.h"
#include "multiplayer/messages.h"
#include "multiplayer/session_channel.h"

struct dynamic;

// ---- connection speeds ----
// The classes of the MPConnectSpeed setting: 0 "NO LIMIT", 1 "28.8K" ...
// 6 "1.5Mbps"; their byte rates for the kit's limits (0 no limit, also for
// any other class).
int32_t mp_speed_class_rate(int speed_class);
const char* mp_speed_class_name(int speed_class);
// The highest class a client may use (server: the setting; client: what the
// server's logon acknowledgement said); 0 no cap.
extern int32_t mp_rate_cap;
// The byte rate both kit limits take when a logon acknowledgement arrives:
// the class, capped (a class of 0 takes the cap); -1 leaves the limits
// as they are (no cap).
int32_t mp_logon_rate(int32_t cap, int speed_class);

// A client's observed region last sent, and the tick clock of its last
// periodic refresh.
extern int32_t last_observed_region;
extern int32_t observe_refresh_ms;

// True when this process is the dedicated server (not a client).
bool mp_is_server();

// Sends the message's wire image to the record's session; `force` adds
// certain delivery, mode 17 or 18 is the logon's reliable delivery. False
// when it went out; true when it was refused (not connected, the password
// gate, no session) or the peer is lost, which removes the record.
bool transmit(mp_client& to, const mp_message& message, bool force, int channel = session_channel_game,
              int mode = 0);
// Decodes a received game message and acts on it for `from`. False for a bad
// packet and for the server's logoff on a client, else true.
bool Dispatch(const SessionChannel::Message& message, mp_client& from);
// The per-frame network step; false on a client whose server is gone. On the
// dedicated server it also keeps the debug log rotating, pumps the window and
// waits until the next world tick, so an idle server sleeps.
bool mp_process_messages(int frame_ms);

// Sleeps until the main loop's next world tick is due, at most
// `mp_max_wait_ms`, so that a process that draws nothing does not spin: the
// server's network step ends with it, and a client without a display calls
// it after its own.
void mp_wait_for_next_tick();

// Takes a record out of the game and frees its slot (once, however often it
// is called in one step): its objects vanish, its peer is dropped.
void remove(mp_client& record);

// The record a message's sender-player byte names: a slot 0..32, or for 255
// on a client the server connection when it came from there; else null.
mp_client* mp_sender_record(int sender_player, mp_client& from);
// The server's relay: the message unchanged to every connected client record
// 1..32 but `from`, and with `region` >= 0 only those observing it.
void mp_relay(const mp_message& message, const mp_client& from, bool force, int region = -1);

// The actions of the message types (index: type), run by `Dispatch` with the
// decoded message and its record. The family code fills them; a null entry
// acts as nothing. The chat line's is filled here.
using mp_action = void (*)(const mp_decoded& message, mp_client& from);
inline constexpr int mp_type_limit = 40;
extern mp_action mp_actions[mp_type_limit];

// The chat line's action (type 10): shown unless it is the receiver's own
// line; the server forwards it by its mask.
void mpm_send_chat_action(const mp_decoded& message, mp_client& from);

// Every transmit while `mp_transmit_recording` is on (tests): the record's
// slot, the wire image, force, channel, mode and the answer.
struct mp_transmission {
    int slot = -1;
    std::vector<uint8_t> wire;
    bool force = false;
    int channel = 0;
    int mode = 0;
    bool refused = false;
};
extern bool mp_transmit_recording;
extern std::vector<mp_transmission> mp_transmissions;

// Puts the step's globals back (tests).
void mp_network_reset();
