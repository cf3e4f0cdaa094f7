// Transmit, dispatch and the per-frame network step (see network.h).
#include "multiplayer/network.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/advertise.h"
#include "multiplayer/lobby.h"
#include "multiplayer/logon.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/object_messages.h"
#include "multiplayer/replication.h"
#include "multiplayer/remote_admin.h"
#include "multiplayer/session.h"
#include "multiplayer/step_standins.h"
#include "platform/platform.h"

// Carries game messages between the session channel and the per-type actions, and runs the network
// share of each frame. Outgoing messages pass through transmit, which hands the wire image to the
// channel. Incoming ones pass through Dispatch, which decodes them, checks the sender's side and
// authority, and calls the entry in mp_actions. mp_process_messages picks the server or the client
// step; each drains the channel before sending updates and flushing. The shared state is
// mp_clients, where a client keeps its server in slot 0 and a server its players from slot 1, and
// session_channel, which may be null.
int32_t mp_rate_cap = 0;
int32_t last_observed_region = -1;
int32_t observe_refresh_ms = 0;
// While set, transmit appends every message it is given to mp_transmissions, even one it then
// gives up on. The list grows until mp_network_reset clears it.
bool mp_transmit_recording = false;
std::vector<mp_transmission> mp_transmissions;

namespace {

constexpr const char* network_module = "mp_network";
// Dispatch still decodes an image of exactly 2048 bytes and refuses one of 2049. Every message
// struct fits the 272 bytes of mp_decoded, so an image above this limit cannot be a valid message.
constexpr int network_max_payload = 2048;

struct network_speed {
    const char* name;
    int32_t rate;
};
// The index is the speed class. From class 1 on the rates must rise with the index, because
// mp_logon_rate picks the slower of two classes by taking the smaller index; class 0 means no
// limit and is handled apart there.
constexpr network_speed network_speeds[] = {{"NO LIMIT", 0}, {"28.8K", 6500},  {"64K", 8000},     {"128K", 16000},
                                            {"256K", 32000}, {"384K", 48000}, {"1.5Mbps", 187500}};

// Entries not named here stay null: 0, 1, 3, 21 and 30. Type 3 is a real message, but Dispatch
// handles it itself. An action changed here must be changed in the initialiser of mp_actions too,
// otherwise a reset would install a different one than program start.
constexpr std::array<mp_action, mp_type_limit> network_default_actions() {
    std::array<mp_action, mp_type_limit> a{};
    a[2] = mpm_logon_ok_action;
    a[4] = mpm_time_action;
    a[5] = mpm_get_time_action;
    a[6] = mpm_create_object_action;
    a[9] = mpm_populate_region_action;
    a[10] = mpm_send_chat_action;
    a[11] = mpm_reposition_orbit_action;
    a[12] = mpm_reposition_hyperspace_action;
    a[13] = mpm_pos_update_action;
    a[15] = mpm_send_create_action;
    a[24] = mpm_observe_region_action;
    a[25] = mpm_name_object_action;
    a[27] = mpm_delegate_request_action;
    a[28] = mpm_delegate_acknowledge_action;
    a[34] = mpm_init_environment_action;
    a[35] = mpm_req_upgrades_action;
    a[36] = mpm_send_upgrades_action;
    a[37] = mpm_send_intruders_action;
    a[20] = mpm_client_update_action;
    a[22] = mpm_send_client_action;
    a[23] = mpm_password_action;
    a[31] = a[32] = a[33] = mpm_client_record_action;
    a[7] = mpm_create_laser_action;
    a[8] = mpm_destroy_object_action;
    a[14] = mpm_status_update_action;
    a[16] = mpm_tractor_action;
    a[17] = mpm_character_state_action;
    a[18] = mpm_create_armor_anim_action;
    a[19] = mpm_damage_object_action;
    a[26] = mpm_create_turret_fire_action;
    a[29] = mpm_dock_station_action;
    a[38] = mpm_req_contents_action;
    a[39] = mpm_send_contents_action;
    return a;
}

// The channel can exist without a session, so both are tested; without a session the report is
// dropped.
void network_report_malformed(const mp_client& from) {
    if (session_channel && session_channel->session) session_channel->session->report_malformed(from.session_id);
}

void network_console(const char* text) {
    if (console_mode && program_log) console_print(text);
}

// The message with its sender-player byte, if its type has one: the offset.
int network_sender_offset(const mp_type_info& info) {
    for (const mp_field_check& f : info.fields)
        if (f.kind == mp_field::sender) return f.offset;
    // Wire offsets start at 0, so -1 cannot be taken for a field.
    return -1;
}

// The server's checks of who says what. A chat line's sender becomes the
// connection's number; any other sender byte and a player-record message's
// player number must be it.
bool network_server_authority(const mp_type_info& info, mp_decoded& decoded, const mp_client& from) {
    // Skips the leading size field, so that the wire offsets of the type table can be used as they
    // are: wire offset 0 is storage byte 4, the start of type.
    uint8_t* wire = decoded.storage + sizeof(int32_t);
    if (const int at = network_sender_offset(info); at >= 0) {
        // The byte is overwritten in the decoded copy, so the chat action that runs later sees the
        // connection's number whatever the client wrote. This is why the message is passed in
        // writable.
        if (info.type == 10) wire[at] = uint8_t(from.player_no);
        else if (wire[at] != from.player_no) return false;
    }
    // Types 31 to 33 carry player_no as an int32 right behind the 4-byte type, hence the fixed
    // wire offset 4. A change to the front of those structs must be followed here.
    if (info.type >= 31 && info.type <= 33) {
        int32_t player = 0;
        std::memcpy(&player, wire + 4, sizeof player);
        if (player != from.player_no) return false;
    }
    return true;
}

// A client states facts only about the ids of its own range.
bool network_own_subjects(const mp_type_info& info, const mp_decoded& decoded, const mp_client& from) {
    const uint8_t* wire = decoded.storage + sizeof(int32_t);
    for (const mp_field_check& f : info.fields) {
        // Both subject widths are brought to one int32, keeping the sign. One id outside the
        // sender's range refuses the whole message, while a type without subject fields passes.
        int32_t id = -1;
        if (f.kind == mp_field::subject16) {
            int16_t v = 0;
            std::memcpy(&v, wire + f.offset, sizeof v);
            id = v;
        } else if (f.kind == mp_field::subject32) {
            std::memcpy(&id, wire + f.offset, sizeof id);
        } else {
            continue;
        }
        if (!from.owns_id(id)) return false;
    }
    return true;
}

// A type without an action is ignored silently. The range test protects the table index, as the
// table has just mp_type_limit entries.
void network_run_action(const mp_decoded& decoded, mp_client& from) {
    const int type = decoded.message().type;
    if (type >= 0 && type < mp_type_limit && mp_actions[type]) mp_actions[type](decoded, from);
}

mpm_init_environment network_environment_message() {
    mpm_init_environment e;
    // Copies 225 bytes, the 15 by 15 relations, so race_relations must be at least that large. The
    // zero field keeps its zeros from the constructor.
    std::memcpy(e.relations, race_relations, sizeof e.relations);
    return e;
}

// New peers get their records first, then the waiting messages are handled, and only then are
// time, environment and object updates sent, so the updates reflect what the clients just
// reported. If no channel could be created, the step goes straight to the host hook and the wait.
void network_server_step() {
    debug_log_open();
    if (!session_channel) mp_server_create();
    mp_advertise_step();
    mp_lobby_step();
    if (session_channel) {
        for (mp_client& c : mp_clients) c.update_rates();
        // Joined peers become records before any game message is read. Dispatch below needs a
        // record with the sender's session id, so the first message of a new peer would otherwise
        // find none and be lost.
        if (platform::net_session* kit = session_channel->getSession())
            for (int peer = kit->next_joined_peer(); peer != -1; peer = kit->next_joined_peer()) {
                mp_trace(network_module, __LINE__, "Server got new client sessid%d\n", peer);
                new_client(peer);
            }
        while (auto m = session_channel->take(-1, session_channel_admin)) {
            mp_trace(network_module, __LINE__, "Server got message from sessid%d\n", m->getFrom());
            qvrsa_server.handle(*session_channel, *m);
        }
        // The refusal channel is drained too, although Dispatch accepts only the game channel on a
        // server: what a client sends there is taken off the queue and reported as malformed.
        for (int channel : {session_channel_refusal, session_channel_game}) {
            while (auto m = session_channel->take(-1, channel)) {
                mp_trace(network_module, __LINE__, "Server got message from sessid%d\n", m->getFrom());
                for (int slot = 1; slot <= mp_client_slots; ++slot) {
                    // A message whose session matches no record is discarded. The search starts at
                    // slot 1, as slot 0 is not a player's, and stops after the dispatch, which may
                    // have removed the record.
                    if (mp_clients[slot].session_id != m->getFrom()) continue;
                    Dispatch(*m, mp_clients[slot]);
                    break;
                }
            }
        }
        for (int slot = 1; slot <= mp_client_slots; ++slot) {
            mp_client& c = mp_clients[slot];
            if (!c.is_connected()) continue;
            // The time goes out when more than 1000 ms have passed; a difference of exactly 1000
            // still waits. The stamp is set before sending, so a failed send is not repeated on
            // the next step.
            if (clock_after(tick_clock_ms, c.last_time_sent) > 1000) {
                c.last_time_sent = tick_clock_ms;
                transmit(c, mp_time_message(), false);
            }
            // The connection is tested again because the transmit above removes the record when
            // the peer is gone. The environment waits until the player has both a body and a craft
            // object, and clearing the flag keeps it from going out every step.
            if (c.is_connected() && c.needs_environment && c.body_object() && c.craft_object()) {
                transmit(c, network_environment_message(), false);
                c.needs_environment = 0;
            }
        }
        // Most of the 16,384 ids hold nothing: skip those before resolving,
        // as this runs every server step.
        for (int id = 0; id < mp_id_count; ++id)
            if (mp_objects[id])
                if (dynamic* object = mp_object(id)) mp_send_object_updates(object);
        // Comes after all sends of the step, so that their messages are included. The channel is
        // tested again, since the actions run above could have changed it.
        if (session_channel && session_channel->session) session_channel->session->flush();
    }
    // An idle server sleeps until its next world tick instead of spinning.
    if (mp_host_hooks.pump_messages) mp_host_hooks.pump_messages();
    mp_wait_for_next_tick();
}

// Returns false whenever slot 0 is not connected. Received messages are handled before the
// client's own changes and objects are sent, and the session's error state is read last, after the
// flush.
bool network_client_step() {
    mp_trace(network_module, __LINE__, "mp_process_messages\n");
    if (session_channel) {
        for (mp_client& c : mp_clients) c.update_rates();
        while (auto m = session_channel->take(-1, -1)) {
            mp_trace(network_module, __LINE__, "Client got message from sessid%d\n", m->getFrom());
            // Messages from any session but the server's are still taken off the queue, then
            // ignored.
            if (m->getFrom() != mp_clients[0].session_id) continue;
            mp_trace(network_module, __LINE__, "Dispatch to server\n");
            Dispatch(*m, mp_clients[0]);
        }
        mp_send_own_changes();
        mp_send_own_objects();
        if (session_channel && session_channel->session) session_channel->session->flush();
        // A server that dropped us or was lost ends the connection here, not
        // only at the next send that fails.
        if (session_channel && session_channel->session && session_channel->session->error_state() != 0 &&
            mp_clients[0].is_connected())
            remove(mp_clients[0]);
    }
    if (!mp_clients[0].is_connected()) {
        // The hook runs on every step spent without a connection, not just at the moment of loss,
        // so it must bear repeated calls.
        if (mp_host_hooks.server_disconnected) mp_host_hooks.server_disconnected();
        return false;
    }
    return true;
}

}  // namespace

// Constant data: the actions are in before anything runs.
mp_action mp_actions[mp_type_limit] = {nullptr,
                                       nullptr,
                                       mpm_logon_ok_action,
                                       nullptr,
                                       mpm_time_action,
                                       mpm_get_time_action,
                                       mpm_create_object_action,
                                       mpm_create_laser_action,
                                       mpm_destroy_object_action,
                                       mpm_populate_region_action,
                                       mpm_send_chat_action,
                                       mpm_reposition_orbit_action,
                                       mpm_reposition_hyperspace_action,
                                       mpm_pos_update_action,
                                       mpm_status_update_action,
                                       mpm_send_create_action,
                                       mpm_tractor_action,
                                       mpm_character_state_action,
                                       mpm_create_armor_anim_action,
                                       mpm_damage_object_action,
                                       mpm_client_update_action,
                                       nullptr,
                                       mpm_send_client_action,
                                       mpm_password_action,
                                       mpm_observe_region_action,
                                       mpm_name_object_action,
                                       mpm_create_turret_fire_action,
                                       mpm_delegate_request_action,
                                       mpm_delegate_acknowledge_action,
                                       mpm_dock_station_action,
                                       nullptr,
                                       mpm_client_record_action,
                                       mpm_client_record_action,
                                       mpm_client_record_action,
                                       mpm_init_environment_action,
                                       mpm_req_upgrades_action,
                                       mpm_send_upgrades_action,
                                       mpm_send_intruders_action,
                                       mpm_req_contents_action,
                                       mpm_send_contents_action};
// The table above and the defaults a reset restores are one list.
static_assert(mp_type_limit == 40);

// A class outside the table yields 0, the same value as the unlimited class: class 3 gives 16000,
// while -1 and 7 give 0.
int32_t mp_speed_class_rate(int speed_class) {
    return speed_class >= 0 && speed_class < int(std::size(network_speeds)) ? network_speeds[speed_class].rate : 0;
}

// Returns empty text, not null, for a class outside the table, so the result can be printed
// directly.
const char* mp_speed_class_name(int speed_class) {
    return speed_class >= 0 && speed_class < int(std::size(network_speeds)) ? network_speeds[speed_class].name : "";
}

// Cap and speed are both classes, not rates. A cap of 0 gives -1, which tells the caller to leave
// the limits alone. Otherwise the smaller class wins, and a player without a limit of his own
// takes the cap: cap 4 with speed 2 gives 8000, cap 4 with speed 0 or 6 gives 32000.
int32_t mp_logon_rate(int32_t cap, int speed_class) {
    if (cap == 0) return -1;
    const int effective = speed_class == 0 ? cap : std::min(speed_class, int(cap));
    return mp_speed_class_rate(effective);
}

// A false result does not mean client: mp_process_messages tests network_client separately and
// does nothing when neither holds.
bool mp_is_server() { return multiplayer_program && dedicated_server && !network_client; }

// Returns true when the message was dropped before the channel or the peer is gone. False means it
// was queued, or that the channel reported some other trouble, which is only logged. A lost peer's
// record is removed in here, so callers must test the connection again before using it further.
bool transmit(mp_client& to, const mp_message& message, bool force, int channel, int mode) {
    // The text may lie in the buffer that describe shares between calls, so no other message may
    // be described between here and the last use of it.
    const char* what = message.describe();
    mp_trace(network_module, __LINE__,
             "in transmit() mid %d (%s) force %d channel %d mode %d potential to cl%d sessid%d type %s\n",
             message.type, what, int(force), channel, mode, to.player_no, to.session_id, what);
    if (log_level > 4 && console_mode) console_print("transmit");
    // SIZE_MAX marks an unrecorded message; it fails the index test after a successful send, so no
    // entry is touched.
    size_t recorded = SIZE_MAX;
    if (mp_transmit_recording) {
        recorded = mp_transmissions.size();
        // The slot is found by pointer distance, so the record must be an element of mp_clients.
        // The entry starts as refused and is corrected only once the channel has accepted the
        // message, which leaves every early return recorded as refused.
        mp_transmissions.push_back({int(&to - mp_clients), std::vector<uint8_t>(message.wire_data(),
                                                                              message.wire_data() + message.wire_length()),
                                    force, channel, mode, true});
    }
    char line[256];
    if (!to.is_connected()) {
        mp_trace(network_module, __LINE__, "Not online, trouble\n");
        std::snprintf(line, sizeof line, "transmit: no valid xpsid for %s", what);
        network_console(line);
        return true;
    }
    // While password_attempts is not 0 the player is not yet admitted: only logon_ok, time and
    // get_time leave the server for him. Dispatch holds the matching gate for what he sends.
    if (mp_is_server() && to.password_attempts != 0 && message.type != 2 && message.type != 4 && message.type != 5) {
        mp_trace(network_module, __LINE__, "Not valid packet, trouble\n");
        std::snprintf(line, sizeof line, "transmit: to xpsid %d not valid packet %s", to.session_id, what);
        network_console(line);
        return true;
    }
    // Counted before the channel is tried, so the count includes messages the channel then
    // refuses.
    to.sent_count = to.sent_count + 1;
    if (log_level > 4) {
        if (mp_trace_file) log_printf("sending %d (%s) to player %d xps %d", message.type, what, to.player_no, to.session_id);
        log_printf("sending %d to player %d xps %d", message.type, to.player_no, to.session_id);
        std::snprintf(line, sizeof line, ">%s to xpid%d", what, to.session_id);
        network_console(line);
    }
    mp_trace(network_module, __LINE__, ">%s to xpid%d\n", what, to.session_id);
    if (!session_channel) {
        mp_trace(network_module, __LINE__, "No session, trouble\n");
        return true;
    }
    const int32_t flags = mode | (force ? session_send_certain : 0);
    if (session_channel->send(to.session_id, channel, message.wire_data(), message.wire_length(), flags)) {
        if (recorded < mp_transmissions.size()) mp_transmissions[recorded].refused = false;
        return false;
    }
    mp_trace(network_module, __LINE__, "QueueMessage reports error, trouble\n");
    const int32_t trouble = session_channel->takeTrouble();
    if (trouble == 1) {
        mp_trace(network_module, __LINE__, "QueueMessage reports kXPS_QMNOSUCHPEER, trouble\n");
        if (mp_is_server())
            log_printf("%s: %s/%s %s (%s) disconnected", mp_time_text(), race_code(to.race), caste_code(to.caste), to.name,
                       to.ship_name);
        std::snprintf(line, sizeof line, "transmit: Sessid %d peer lost", to.session_id);
        if (console_mode) console_print(line);
        // On a server this announces the departure, and that chat line may come back through
        // transmit to this same record. The removing flag stops the second removal.
        remove(to);
        return true;
    }
    log_printf("XPSession error during QueueMessage:%d\n", trouble);
    return false;
}

// The checks run from cheap to specific: length, channel, decoding, direction, sender, id range,
// password. An action therefore only sees a message that passed all those that apply to its type.
// Handling a logoff removes the record, so the caller must not rely on it afterwards.
bool Dispatch(const SessionChannel::Message& message, mp_client& from) {
    mp_trace(network_module, __LINE__, "Dispatch\n");
    const int32_t length = message.getLength();
    if (length <= 0) {
        mp_trace(network_module, __LINE__, "Dispatch len <= 0 so return\n");
        network_report_malformed(from);
        return true;
    }
    // Refused messages count as received traffic too, because the counters move before the
    // remaining checks.
    from.received_count = from.received_count + 1;
    from.received_bytes = from.received_bytes + length;
    const bool server = mp_is_server();
    if (length > network_max_payload) {
        int32_t first = 0;
        std::memcpy(&first, message.getData(), sizeof first);
        mp_trace(network_module, __LINE__, "Dispatch length > 2048, trouble\n");
        log_printf("Message buffer too short (%d,%d)\n", first, length);
        network_report_malformed(from);
        return false;
    }
    // A client's traffic belongs on the game channel; 127 is the server's
    // refusal text alone.
    if (server && message.getChannel() != session_channel_game) {
        mp_trace(network_module, __LINE__, "Dispatch channel %d from a client, trouble\n", message.getChannel());
        network_report_malformed(from);
        return false;
    }
    mp_decoded decoded;
    int bad_offset = -1;
    const mp_decode_result result = mp_decode(message.getData(), length, decoded, &bad_offset);
    char line[128];
    if (result == mp_decode_result::short_image || result == mp_decode_result::unknown_type) {
        // Stays -1 in the report when the image is too short to hold a type.
        int32_t type = -1;
        if (length >= 4) std::memcpy(&type, message.getData(), sizeof type);
        mp_trace(network_module, __LINE__, "Bad packet type, return\n");
        std::snprintf(line, sizeof line, "Bad packet type %d", type);
        network_console(line);
        network_report_malformed(from);
        return false;
    }
    if (result != mp_decode_result::ok) {
        mp_trace(network_module, __LINE__, "Bad packet (%s at %d), return\n", mp_decode_result_text(result), bad_offset);
        network_report_malformed(from);
        return false;
    }
    const mp_message& m = decoded.message();
    // Needs no null test: mp_decode returns ok only for a type that has a row in the table.
    const mp_type_info& info = *mp_type_info_of(m.type);
    // Only the types the sending side may send act.
    if (!(info.senders & (from.is_server ? mp_from_server : mp_from_client))) {
        mp_trace(network_module, __LINE__, "Message type %d not from this side, trouble\n", m.type);
        network_report_malformed(from);
        return false;
    }
    // A logoff ends the record instead of acting on it, so it is handled before the action table.
    // A client drops its server; a server announces the player and then drops him.
    if (m.type == 3) {
        mp_trace(network_module, __LINE__, "Got mpm_logoff\n");
        if (from.is_server && !server) {
            remove(from);
            return false;
        }
        if (!from.is_server && server) {
            char text[160];
            std::snprintf(text, sizeof text, "%s (%s) disconnected", from.name, from.ship_name);
            // Constructing the message is what shows and sends it; the object is not used again.
            // The text is built before remove clears the names.
            mpm_send_chat announce(text, 0xFFFFFFFFu);
            log_printf("%s\n", text);
            remove(from);
            return true;
        }
        return false;
    }
    mp_trace(network_module, __LINE__, "Message type = %d\n", m.type);
    if (server && !network_server_authority(info, decoded, from)) {
        mp_trace(network_module, __LINE__, "Sender is not the connection's player, trouble\n");
        network_report_malformed(from);
        return false;
    }
    // Not reported as malformed: a client may answer a creation request for
    // a copy it holds of another player's object.
    if (server && !network_own_subjects(info, decoded, from)) {
        mp_trace(network_module, __LINE__, "Message type %d about another range's id, dropped\n", m.type);
        ++mp_range_refusals;
        return true;
    }
    if (log_level > 4 && console_mode) {
        std::snprintf(line, sizeof line, "<%s from xpid%d", m.describe(), from.session_id);
        console_print(line);
    }
    mp_trace(network_module, __LINE__, "<%s from xpid%d\n", m.describe(), from.session_id);
    if (m.type == 2) {
        mp_trace(network_module, __LINE__, "mpm_logon_ok action\n");
        network_run_action(decoded, from);
        // Worked out after the action, so it uses the cap as the action left it. With a cap of 0
        // the rate is -1 and the session keeps its present limits; otherwise both limits get the
        // same value.
        const int32_t rate = mp_logon_rate(mp_rate_cap, config.mpConnectSpeed());
        if (rate >= 0 && session_channel && session_channel->session)
            session_channel->session->set_rate_limits(uint32_t(rate), uint32_t(rate));
        return true;
    }
    // These two types pass ahead of the password gate below. The password message has to, since a
    // player who still owes a password could otherwise never deliver it.
    if (m.type == 5 || m.type == 23) {
        network_run_action(decoded, from);
        return true;
    }
    if (from.password_attempts != 0) {
        mp_trace(network_module, __LINE__, "No action, !password_attempts\n");
        return true;
    }
    network_run_action(decoded, from);
    return true;
}

void mp_wait_for_next_tick() {
    int wait = mp_host_hooks.ms_to_next_tick ? mp_host_hooks.ms_to_next_tick() : mp_max_wait_ms;
    // An overdue tick may give a negative wait, which becomes 0 and skips the sleep. Without the
    // clamp, -5 would turn into 4294967291 ms in the unsigned cast. The upper bound keeps the
    // server from sleeping past mp_max_wait_ms.
    wait = std::clamp(wait, 0, mp_max_wait_ms);
    if (wait > 0) platform::sleep_ms(uint32_t(wait));
}

// False means a client without its server connection. A server, and a program that is neither
// server nor client, always gets true.
bool mp_process_messages(int) {
    if (mp_is_server()) {
        network_server_step();
        return true;
    }
    if (network_client) return network_client_step();
    return true;
}

void remove(mp_client& record) {
    // Guards against re-entry: the chat line below and the vanishing objects run other code while
    // the record still counts as connected, and a failed send there would start a second removal.
    if (record.removing) return;
    record.removing = 1;
    record.chat_recipient = 0;
    char line[160];
    std::snprintf(line, sizeof line, "remove: Attempt xps%d cli%d", int(record.session_id), int(record.player_no));
    if (console_mode) console_print(line);
    if (!record.is_connected()) {
        // A free record keeps no guard: its next client must be removable.
        record.removing = 0;
        return;
    }
    std::snprintf(line, sizeof line, "remove: Remove xps%d", int(record.session_id));
    if (console_mode) console_print(line);
    if (mp_is_server()) {
        char text[160];
        std::snprintf(text, sizeof text, "Disconnecting %s (%s)", record.name, record.ship_name);
        mpm_send_chat announce(text, 0xFFFFFFFFu);
    }
    if (record.id_end > record.id_first) {
        // The range is half open, so a record with id_first 500 and id_end 600 loses objects 500
        // to 599. It is also clipped to the valid ids, and ids without an object are skipped. This
        // must run before reset, while the record still knows its range.
        for (int id = std::max(0, int(record.id_first)); id < record.id_end && id < mp_id_count; ++id) {
            dynamic* object = mp_object(id);
            if (!object) continue;
            if (log_level > 1) log_printf("vanishing mp_id %d (%s)\n", id, full_name(object));
            object->vanish();
        }
    }
    if (record.session_id >= 0) {
        if (log_level > 1) log_printf("Removing xps %d \n", int(record.session_id));
        // The session is dropped while its id is still in the record; the lines below overwrite
        // it.
        if (session_channel && session_channel->session) session_channel->session->drop(record.session_id);
    }
    record.player_no = -1;
    record.session_id = -1;
    record.body = {};
    record.craft = {};
    record.reset();
    // Comes last, so that the lobby is told only after the record has been cleared.
    mp_lobby_publish_now();
}

// Turns a sender byte into a record. Numbers 0 to mp_client_slots index mp_clients directly. 255
// stands for the server and is accepted only on a client, from the server's own connection.
// Anything else gives null, so callers must test the result.
mp_client* mp_sender_record(int sender_player, mp_client& from) {
    if (sender_player >= 0 && sender_player <= mp_client_slots) return &mp_clients[sender_player];
    if (sender_player == 255 && !mp_is_server() && from.is_server) return &from;
    return nullptr;
}

void mp_relay(const mp_message& message, const mp_client& from, bool force, int region) {
    if (!mp_is_server()) return;  // a client never relays
    for (int slot = 1; slot <= mp_client_slots; ++slot) {
        mp_client& c = mp_clients[slot];
        // Skips the record the message came from, as that player already has the facts.
        if (!c.is_connected() || &c == &from) continue;
        // Region 0 is a real region, so only a negative value means that every connected player
        // gets the message.
        if (region >= 0 && !c.observes(region)) continue;
        transmit(c, message, force);
    }
}

// Restores the state defined in this unit to its starting values, without touching connections or
// the channel. Entries of mp_actions replaced at run time are put back, including the null ones.
void mp_network_reset() {
    mp_rate_cap = 0;
    last_observed_region = -1;
    observe_refresh_ms = 0;
    mp_transmit_recording = false;
    mp_transmissions.clear();
    const auto defaults = network_default_actions();
    std::copy(defaults.begin(), defaults.end(), mp_actions);
}
