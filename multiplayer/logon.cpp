// Admission, the logon handshake, the time messages and the player records
// on the server (see logon.h).
#include "multiplayer/logon.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core/core.h"
#include "multiplayer/ban_list.h"
#include "multiplayer/lobby.h"
#include "multiplayer/network.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/replication.h"
#include "multiplayer/server_settings.h"
#include "multiplayer/session.h"
#include "multiplayer/session_channel.h"
#include "multiplayer/step_standins.h"
#include "platform/platform.h"
#include "player/player.h"
#include "world/world.h"

// Brings a peer from its first contact to a full player record, and keeps clocks and records in
// step between server and clients. On the server, new_client gives the peer a slot and sends its
// number and challenge, mpm_password_action settles the password, and the client's own logon is
// then answered and announced. On a client, the server's acknowledgement fills its own record, the
// time message corrects its clocks and player list, and mp_send_own_changes reports what has
// changed. Both sides share the table mp_clients, whose slot 0 is the server as a client sees it.
// A player's number is also its slot, from 1 up.
uint8_t logon_received = 0;
char server_version[16] = {};
// The challenge of the server's latest acknowledgement; 0 when no password is outstanding.
int32_t pending_challenge = 0;
uint8_t password_pending = 0;

namespace {

constexpr const char* logon_module = "mp_logon";

void logon_radio(const char* text, int colour) {
    if (world_import.radio_message_post) world_import.radio_message_post(0, text, nullptr, nullptr, 250, colour, 4);
}

// Hashes the challenge and the password as one text: challenge 1234 and password "abc" give the
// digest of "1234:abc". The MD5 digest takes 16 bytes and the other 16 of the field stay zero.
// Client and server must build the text in exactly the same way, or no password will match.
void logon_password_field(int32_t challenge, const char* password, uint8_t (&field)[32]) {
    char text[300];
    const int n = std::snprintf(text, sizeof text, "%d:%s", int(challenge), password);
    std::memset(field, 0, sizeof field);
    md5_context context;
    md5_init(&context);
    // snprintf returns the length it wanted, which may exceed the buffer. The limit keeps the hash
    // to the 299 characters that are really there.
    md5_update(&context, text, uint32_t(n < int(sizeof text) ? n : int(sizeof text) - 1));
    md5_final(field, &context);
    volatile char* wipe = text;  // the password leaves no copy on the stack
    for (size_t i = 0; i < sizeof text; ++i) wipe[i] = 0;
}

// Searches by the player number in the record, not by slot index, and gives null when no connected
// player has it.
mp_client* logon_record_of_player(int player_no) {
    for (int slot = 1; slot <= mp_client_slots; ++slot) {
        mp_client& c = mp_clients[slot];
        if (c.is_connected() && c.player_no == player_no) return &c;
    }
    return nullptr;
}

// The client's side: the server's acknowledgement.
void logon_client_reply(const mpm_logon_ok& m, mp_client& from) {
    mp_trace(logon_module, __LINE__, "Inside client reply\n");
    // The record table has 33 slots: a number outside 1..32 is no player of ours.
    if (m.player_no < 1 || m.player_no > mp_client_slots) {
        log_printf("Logon acknowledgement with player number %d: leaving the server\n", int(m.player_no));
        remove(from);
        return;
    }
    // The server's choice of slot becomes this client's own; mp_send_own_changes and
    // mpm_time_action find the client's record by it.
    mp_own_slot = m.player_no;
    mp_client& own = mp_clients[m.player_no];
    own.player_no = m.player_no;
    mp_set_text(own.name, m.name);
    mp_set_text(own.ship_name, m.ship_name);
    mp_set_text(own.appearance, m.appearance);
    own.session_id = m.session_id;
    own.race = m.race;
    own.caste = m.caste;
    own.set_id_range(m.player_no);
    std::memcpy(own.address, m.address, sizeof own.address);
    // Acknowledgements come again after a password and at each new life; the version is taken from
    // the first one alone.
    if (!logon_received) {
        mp_set_text(server_version, m.version);
        logon_received = 1;
    }
    // A value other than 0 means that the server still waits for a password; after a match it
    // sends 0.
    pending_challenge = m.challenge;
    password_pending = 0;
    // The server's setting replaces the local one, so both sides play with the same value.
    spawn_time = m.spawn_time;
    mp_rate_cap = m.rate_cap;
}

// The server's side: the client's own logon message, before the lobby hears of it.
void logon_server_reply_steps(const mpm_logon_ok& m, mp_client& from) {
    mp_trace(logon_module, __LINE__, "Inside server reply\n");
    // A client logs on again at each new life with its craft and look of that
    // life; the name the others know stays, and only the first logon is
    // announced.
    const bool again = from.logged_on != 0;
    // Taken over even while a password is outstanding; the test of the challenge further down
    // holds back just the announcement.
    from.race = m.race;
    from.caste = m.caste;
    if (!again) mp_set_text(from.name, m.name);
    mp_set_text(from.ship_name, m.ship_name);
    mp_set_text(from.appearance, m.appearance);
    from.set_id_range(from.player_no);
    // Returns the rate cap that the client sent, where the acknowledgements of new_client and
    // mpm_password_action carry the server's mp_rate_cap.
    mpm_logon_ok reply = mp_logon_message(from, m.rate_cap);
    // mp_logon_message leaves the address out, so it is added here; the client copies it into its
    // own record.
    std::memcpy(reply.address, from.address, sizeof reply.address);
    transmit(from, reply, true, session_channel_game, 18);
    if (again) {
        mp_trace(logon_module, __LINE__, "Logon of cl%d for a new life\n", int(from.player_no));
        return;
    }
    // With a password outstanding the client gets its reply but logged_on stays 0. Its next logon
    // after the password therefore counts as the first, and is announced then.
    if (from.challenge != 0) return;
    from.logged_on = 1;
    log_printf("%s: %s (%s) connected as player no %d (xps %d)\n", mp_time_text(), from.name, from.ship_name,
               int(from.player_no), int(from.session_id));
    char text[200];
    std::snprintf(text, sizeof text, "%s (%s) connected as player no %d", from.name, from.ship_name,
                  int(from.player_no));
    mpm_send_chat announce(text, 0xFFFFFFFFu);
    // Built once, since the same message goes to all the other players; own is false because none
    // of them is the player described.
    const mpm_client_update update = mp_client_update_message(from, false);
    for (int slot = 1; slot <= mp_client_slots; ++slot) {
        mp_client& c = mp_clients[slot];
        if (c.is_connected() && &c != &from) transmit(c, update, true);
    }
    // The second argument has one bit per player: player 3 gives 1 << 2, which is 4, so the
    // welcome is for the newcomer, while the announcement above has all 32 bits set.
    if (server_welcome_message[0]) mpm_send_chat welcome(server_welcome_message, 1u << (from.player_no - 1));
}

// Every logon, again or first, with or without a pending password, is
// published at once.
void logon_server_reply(const mpm_logon_ok& m, mp_client& from) {
    // The steps return early for a repeated logon and for an outstanding password. The publication
    // stands outside them so that those paths reach it too.
    logon_server_reply_steps(m, from);
    mp_lobby_publish_now();
}

}  // namespace

// Fills everything but the address, which the caller adds where it is needed. The spawn time comes
// from the server setting, not from an argument.
mpm_logon_ok mp_logon_message(int race, int caste, const char* name, const char* ship_name, const char* appearance,
                              int player_no, int32_t session_id, int32_t challenge, int32_t rate_cap) {
    mpm_logon_ok m;
    m.race = uint8_t(race);
    m.caste = uint8_t(caste);
    mp_set_text(m.version, mp_version_text);
    mp_set_text(m.name, name);
    mp_set_text(m.ship_name, ship_name);
    mp_set_text(m.appearance, appearance);
    m.player_no = uint8_t(player_no);
    m.challenge = challenge;
    m.spawn_time = spawn_time;
    m.rate_cap = rate_cap;
    m.session_id = session_id;
    return m;
}

// The challenge comes from the record, so the same call asks for a password while one is
// outstanding and confirms it, with 0, once it has matched.
mpm_logon_ok mp_logon_message(const mp_client& record, int32_t rate_cap) {
    return mp_logon_message(record.race, record.caste, record.name, record.ship_name, record.appearance,
                            record.player_no, record.session_id, record.challenge, rate_cap);
}

// Carries the digest alone. The challenge must be the one the server holds for this client, as the
// server computes its own digest from that.
mpm_password mp_password_message(int32_t challenge, const char* password) {
    mpm_password m;
    logon_password_field(challenge, password, m.digest);
    return m;
}

// With own set, the receiver is the player described: mpm_client_update_action then takes the
// address and leaves the rest of its record alone.
mpm_client_update mp_client_update_message(const mp_client& record, bool own) {
    mpm_client_update m;
    m.player_no = record.player_no;
    m.region = record.region;
    const dynamic* body = record.body_object();
    // 0 stands for no body; the receiver then keeps the body it has.
    m.body = body ? int32_t(body->mp_id) : 0;
    mp_set_text(m.name, record.name);
    mp_set_text(m.ship_name, record.ship_name);
    std::memcpy(m.address, record.address, sizeof m.address);
    m.race = record.race;
    m.caste = record.caste;
    m.experience = record.experience;
    m.own = own ? 1 : 0;
    m.session_id = record.session_id;
    m.career = record.career;
    m.rank = record.rank;
    mp_set_text(m.craft_choice, record.craft_choice);
    return m;
}

mpm_time mp_time_message() {
    mpm_time t;
    t.world_time = tick_clock_ms;
    t.minute_counter = minute_counter;
    t.minute_countdown = minute_countdown;
    for (int slot = 1; slot <= mp_client_slots; ++slot) {
        const mp_client& c = mp_clients[slot];
        // Player n sets bit n - 1, so players 1 and 3 give 5. The range test keeps the shift
        // within the 32 bits.
        if (c.is_connected() && c.player_no >= 1 && c.player_no <= 32) t.connected |= 1u << (c.player_no - 1);
    }
    return t;
}

// The mask clears the sign bit, so the result lies between 1 and 0x7FFFFFFF. A zero is drawn again
// because a challenge of 0 means that no password is outstanding.
int32_t mp_new_challenge() {
    static std::random_device source;  // the system's random source, not rand()
    int32_t challenge = 0;
    while (challenge == 0) challenge = int32_t(source() & 0x7FFFFFFFu);
    return challenge;
}

bool mp_password_matches(const uint8_t (&field)[32], int32_t challenge, const char* password) {
    uint8_t expected[32];
    logon_password_field(challenge, password, expected);
    uint8_t difference = 0;
    // Differences are gathered over all 32 bytes with no early exit, so the time taken doesn't
    // tell how many leading bytes were right.
    for (size_t i = 0; i < sizeof expected; ++i) difference = uint8_t(difference | (expected[i] ^ field[i]));
    return difference == 0;
}

// Turns the peer's text into the record's address: two zero bytes, the port with its high byte
// first, then the four address bytes in written order. Port 2300 gives the bytes 8 and 252.
void mp_set_address(mp_client& record, const char* peer_text) {
    // Cleared before parsing, so a text that is refused leaves an all-zero address and not the
    // slot's previous one.
    std::memset(record.address, 0, sizeof record.address);
    int a = 0, b = 0, c = 0, d = 0, port = 0;
    char tail = 0;
    // The last conversion is there to catch trailing characters: with anything behind the port the
    // count is 6, with a part missing it is below 5, and both are refused.
    if (std::sscanf(peer_text, "UDP@%d.%d.%d.%d:%d%c", &a, &b, &c, &d, &port, &tail) != 5) return;
    for (int v : {a, b, c, d})
        if (v < 0 || v > 255) return;
    if (port < 0 || port > 65535) return;
    const uint8_t bytes[6] = {uint8_t(port >> 8), uint8_t(port), uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
    std::memcpy(record.address + 2, bytes, sizeof bytes);
}

// Admits a peer or turns it away, in a fixed order: the ban, then the client limit and a free
// slot, then the record and the first acknowledgement. A refused peer is sent its reason before it
// is dropped, and takes no slot.
void new_client(int peer) {
    log_printf("Client login\n");
    mpm_send_chat attempt("A Client is attempting Login", 0);
    char line[96];
    std::snprintf(line, sizeof line, "new_client: Try adding xps%d", peer);
    if (console_mode) console_print(line);
    if (log_level > 1) log_printf("Adding xps %d \n", peer);
    platform::net_session* kit = session_channel ? session_channel->getSession() : nullptr;
    const std::string peer_text = kit ? kit->peer_address(peer) : std::string();
    {
        // A banned address is turned away before it takes a slot: the notice
        // alone on the refusal channel, then the banned code.
        mp_client probe;
        // The probe lends its address field to the parser, so the ban can be tested with no slot
        // taken.
        mp_set_address(probe, peer_text.c_str());
        if (ban_list.contains(mp_address_ipv4(probe.address))) {
            static const char notice[] = "You are banned from this server";
            log_printf("%s: xps %d refused: banned address\n", mp_time_text(), peer);
            // sizeof counts the closing zero, so the text arrives terminated.
            if (session_channel) session_channel->send(peer, session_channel_refusal, notice, sizeof notice, 1);
            if (kit) kit->drop(peer, platform::net_drop_banned);
            return;
        }
    }
    mp_client* record = nullptr;
    // Two conditions must hold: the count is under the server's limit and a slot is free. The
    // lowest free slot is taken: with 1 and 3 in use, the newcomer gets 2.
    if (mp_client_count < server_client_limit)
        for (int slot = 1; slot <= mp_client_slots && !record; ++slot)
            if (!mp_clients[slot].is_connected()) record = &mp_clients[slot];
    if (!record) {
        static const char refusal[] = "Too many clients, Please try later";
        if (session_channel) session_channel->send(peer, session_channel_refusal, refusal, sizeof refusal, 1);
        if (log_level > 1) log_printf("Removing xps %d\n", peer);
        if (kit) kit->drop(peer, platform::net_drop_full);
        return;
    }
    // The position in the table becomes the player number.
    const int slot = int(record - mp_clients);
    mp_client_count = mp_client_count + 1;
    mp_lobby_publish_now();
    std::snprintf(line, sizeof line, "new_client: newsessid %d", peer);
    if (console_mode) console_print(line);
    record->session_id = peer;
    record->player_no = slot;
    // The slot's ids are its own from admission: the server refuses what a
    // client states about any other id.
    record->set_id_range(slot);
    mp_delegated[slot] = 0;
    // Without a password the number stays 0, and mpm_password_action ignores password messages
    // from this client.
    record->password_attempts = server_password[0] ? 3 : 0;
    mp_set_address(*record, peer_text.c_str());
    // A challenge still on the record is kept, and a new one is drawn only when there is none.
    if (server_password[0] && record->challenge == 0) record->challenge = mp_new_challenge();
    record->last_time_sent = tick_clock_ms;
    // The names are empty because the client hasn't stated them yet. What counts here is the slot
    // number, the challenge and the server's settings; the client answers with a logon of its own.
    transmit(*record, mp_logon_message(0, 0, "", "", "", slot, peer, record->challenge, mp_rate_cap), true,
             session_channel_game, 17);
    record->needs_environment = 1;
    // The count has already gone up, so with a limit of 8 this is reached when the eighth client
    // is admitted.
    if (mp_client_count == server_client_limit) {
        log_printf("Server Full\n");
        logon_radio("Server is Now FULL", 4);
    }
}

// One message type serves both directions: from the server it is an acknowledgement, and from a
// client it is a logon. On a client, one that comes from another client is ignored.
void mpm_logon_ok_action(const mp_decoded& message, mp_client& from) {
    mp_trace(logon_module, __LINE__, "Inside mpm_logon_ok action\n");
    sound_beep(750, 10);  // every logon message, on either side
    const mpm_logon_ok& m = message.as<mpm_logon_ok>();
    if (from.is_server) logon_client_reply(m, from);
    else if (mp_is_server()) logon_server_reply(m, from);
}

// Takes a password only while one is outstanding. Three wrong ones end the connection: the first
// leaves 2 attempts, the second 1, and the third removes the client with no further answer.
void mpm_password_action(const mp_decoded& message, mp_client& from) {
    if (!mp_is_server() || from.challenge == 0 || from.password_attempts == 0) return;
    if (!mp_password_matches(message.as<mpm_password>().digest, from.challenge, server_password)) {
        from.password_attempts = from.password_attempts - 1;
        if (from.password_attempts == 0) {
            log_printf("%s\n", "Password Rejected");
            logon_radio("Password Rejected", 15);
            remove(from);
            return;
        }
    } else {
        // Clearing both makes later password messages fall at the test above. The player is not
        // logged on yet; that waits for its next logon message.
        from.password_attempts = 0;
        from.challenge = 0;
    }
    // Sent after a match and after a mistake alike. The client tells them apart by the challenge:
    // 0 when accepted, the same number as before when it may try again.
    transmit(from, mp_logon_message(from, mp_rate_cap), true, session_channel_game, 17);
}

void mpm_get_time_action(const mp_decoded&, mp_client& from) {
    if (mp_is_server()) transmit(from, mp_time_message(), false);
}

void mpm_send_client_action(const mp_decoded& message, mp_client& from) {
    if (!mp_is_server()) return;
    // A number that no connected player has gets no answer.
    const mp_client* record = logon_record_of_player(message.as<mpm_send_client>().player_no);
    if (record) transmit(from, mp_client_update_message(*record, record == &from), true);
}

void mpm_client_record_action(const mp_decoded& message, mp_client& from) {
    const int type = message.message().type;
    // The three messages keep the player number in the same place.
    mp_client* record = mp_client_at(message.as<mpm_client_experience>().player_no);
    if (!record || !record->is_connected()) return;
    // A client reports its own record only; the server relays it to the others.
    if (mp_is_server() && record != &from) return;
    if (type == mpm_client_experience::message_type) {
        record->experience = message.as<mpm_client_experience>().experience;
    } else if (type == mpm_client_region::message_type) {
        // Kept apart from region, which this message leaves unchanged.
        record->reported_region = int16_t(message.as<mpm_client_region>().region);
    } else if (type == mpm_client_extra::message_type) {
        const mpm_client_extra& m = message.as<mpm_client_extra>();
        record->career = m.career;
        record->rank = m.rank;
        mp_set_text(record->craft_choice, m.craft_choice);
        // Career, rank and craft stand in the lobby's rules text. So does experience, but a change
        // of it waits for the next regular publication.
        mp_lobby_publish_now();
    } else {
        // Other types leave here, so just the three kinds stored above are relayed.
        return;
    }
    mp_relay(message.message(), from, true);
}

// Puts back the handshake's variables; mp_own_slot and the player records are not touched.
void mp_logon_reset() {
    logon_received = 0;
    server_version[0] = 0;
    pending_challenge = 0;
    password_pending = 0;
}

// The client's answer to the server's time message, in two parts: first its clocks, if its craft
// is flying, then its player list, which is compared in any case.
void mpm_time_action(const mp_decoded& message, mp_client& from) {
    if (mp_is_server() || !from.is_server) return;
    const mpm_time& t = message.as<mpm_time>();
    // Cleared with each message, so a lead worked out from an older one is not taken off any
    // further; it is measured anew below.
    clock_catch_up = 0;
    const dynamic* craft = restart_player_craft();
    // Docked or in a transition the player's clocks stand as they are.
    if (gamer && craft && !(craft->state_bits & state_docked) && transit_mode == 0) {
        const int64_t behind = int64_t(t.minute_counter) - gamer->clock_minutes;
        if (behind > 0) {
            // Moves the clock forward, never back, and by no more than keeps clock_minutes within
            // 32 bits.
            gamer->advance_clock(int32_t(std::min<int64_t>(behind, int64_t(INT32_MAX) - gamer->clock_minutes)));
            campaign_enabled = 1;
        }
        const uint32_t local = uint32_t(minute_counter);
        const uint32_t remote = uint32_t(t.minute_counter);
        // The countdown falls as a minute passes, so the later clock has the higher counter or, in
        // the same minute, the smaller countdown. A local clock that is behind jumps straight to
        // the server's values.
        if (local < remote) {
            minute_counter = t.minute_counter;
            minute_countdown = t.minute_countdown;
        } else if (local == remote && t.minute_countdown < minute_countdown) {
            minute_countdown = t.minute_countdown;
        } else {
            // The local minute clock runs ahead: by this many milliseconds,
            // which the world tick takes off a quarter tick at a time.
            const int64_t ahead = int64_t(local - remote) * 60000 + (int64_t(t.minute_countdown) - minute_countdown);
            // With the local clock at minute 12 and 20000 ms left, and the server's at minute 11
            // and 50000 left, the lead is 60000 + 30000 = 90000 ms. The clamp fits the value into
            // an int.
            clock_catch_up = int(std::clamp<int64_t>(ahead, 0, INT32_MAX));
        }
        const int64_t server_time = t.world_time;
        // Up to a second's difference either way is left alone, so small delays don't make the
        // clock jump: at 50000, a server time of 51000 changes nothing and 51001 is taken over.
        if (tick_clock_ms < server_time - 1000 || tick_clock_ms > server_time + 1000) {
            tick_clock_ms = t.world_time;
            real_ms = t.world_time;
        }
    }
    // Brings the local player list in line with the server's, where bit n - 1 stands for player n.
    for (int n = 1; n <= mp_client_slots; ++n) {
        const bool on = (uint32_t(t.connected) >> (n - 1)) & 1u;
        if (on) {
            if (n == mp_own_slot) continue;
            bool known = false;
            for (int slot = 1; slot <= mp_client_slots && !known; ++slot) {
                const mp_client& c = mp_clients[slot];
                // A record without a region is not yet complete and counts as unknown, so its
                // player is asked for again with each time message until an update fills it.
                known = c.is_connected() && c.player_no == n && c.region >= 0;
            }
            if (known) continue;
            mpm_send_client ask;
            ask.player_no = n;
            // The server answers with the player's mpm_client_update.
            transmit(from, ask, true);
        } else {
            for (int slot = 1; slot <= mp_client_slots; ++slot)
                if (mp_clients[slot].is_connected() && mp_clients[slot].player_no == n) remove(mp_clients[slot]);
        }
    }
}

// Fills a player's record on a client, mostly in answer to the request from mpm_time_action.
void mpm_client_update_action(const mp_decoded& message, mp_client& from) {
    if (mp_is_server() || !from.is_server) return;
    const mpm_client_update& m = message.as<mpm_client_update>();
    mp_client* r = mp_client_at(m.player_no);
    // Number 0 is refused because slot 0 holds the server itself.
    if (!r || m.player_no < 1) return;
    std::memcpy(r->address, m.address, sizeof r->address);
    // For its own record the client takes just the address from the server; its other values start
    // here and go out through mp_send_own_changes.
    if (m.own) return;
    r->set_id_range(m.player_no);
    mp_set_text(r->name, m.name);
    mp_set_text(r->ship_name, m.ship_name);
    // Once the region is 0 or more, mpm_time_action counts the player as known and stops asking.
    r->region = r->reported_region = int16_t(m.region);
    r->player_no = m.player_no;
    r->experience = m.experience;
    r->race = m.race;
    r->caste = m.caste;
    if (m.body != 0)
        if (dynamic* body = mp_lookup_object(r, m.body)) r->body = head_handle(body);
    r->session_id = m.session_id;
    r->career = m.career;
    r->rank = m.rank;
    mp_set_text(r->craft_choice, m.craft_choice);
}

// Compares the player's present state with the own record, which holds the state last noted, and
// sends the server what differs. Calls with nothing changed send nothing.
void mp_send_own_changes() {
    if (mp_is_server() || mp_own_slot < 1 || mp_own_slot > mp_client_slots) return;
    mp_client& server = mp_clients[0];
    mp_client& own = mp_clients[mp_own_slot];
    const dynamic* body = restart_player_craft();
    if (!body || !server.is_connected() || !own.is_connected()) return;
    const region* where = region_from_handle(body->region);
    const int16_t region_id = where ? where->index : int16_t(-1);
    // Leaving all regions is noted as -1 but not sent. Going from region 7 to none and back to 7
    // therefore sends 7 again on the return.
    if (own.region < 0 || own.region != region_id) {
        own.region = own.reported_region = region_id;
        if (region_id >= 0) {
            mpm_client_region m;
            m.player_no = own.player_no;
            m.region = region_id;
            transmit(server, m, true);
        }
    }
    if (gamer && gamer->points != own.experience) {
        own.experience = gamer->points;
        mpm_client_experience m;
        m.player_no = own.player_no;
        m.experience = own.experience;
        transmit(server, m, true);
    }
    if (gamer) {
        own.career = gamer->career;
        own.rank = gamer->rank;
        const class_entry* entry = body->is_person() ? nullptr : class_tree_from_handle(body->class_entry);
        // A player on foot, or a craft whose class has no name, is given as "NONE".
        mp_set_text(own.craft_choice, entry && entry->name ? entry->name.get() : "NONE");
    }
    // Compared with the copies last sent, since the fields themselves were refreshed just above. A
    // change in one of the three sends them all, and at the server it leads to a lobby
    // publication, so repeats are worth avoiding.
    if (own.career != own.career_sent || own.rank != own.rank_sent ||
        std::strcmp(own.craft_choice, own.craft_choice_sent) != 0) {
        mpm_client_extra m;
        m.player_no = own.player_no;
        m.career = own.career;
        m.rank = own.rank;
        mp_set_text(m.craft_choice, own.craft_choice);
        transmit(server, m, true);
        own.career_sent = own.career;
        own.rank_sent = own.rank;
        mp_set_text(own.craft_choice_sent, own.craft_choice);
    }
}

// Each message replaces the region before it, so a client has one such region at a time.
void mpm_populate_region_action(const mp_decoded& message, mp_client& from) {
    // The region a client enters: one the server keeps simulating for it.
    if (mp_is_server()) from.populated_region = message.as<mpm_populate_region>().region;
}
