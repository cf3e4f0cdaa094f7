// The client's connection and its lives (see client_session.h).
#include "multiplayer/client_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/ban_list.h"
#include "multiplayer/clients.h"
#include "multiplayer/logon.h"
#include "multiplayer/messages.h"
#include "multiplayer/network.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/server_settings.h"
#include "multiplayer/session.h"
#include "multiplayer/session_channel.h"
#include "platform/platform.h"
#include "player/player.h"
#include "world/world.h"

char client_version[16] = {};
uint8_t version_ok = 1;
int32_t prompt_state = 0;

namespace {

constexpr const char* client_module = "mp_client";
// The connecting notice stays this many frames before the connection runs,
// so the player sees it.
constexpr int client_notice_passes = 50;

// The stage names the step that runs once no notice is open. client_failed does double duty: while
// the connecting notice is open it means the connection is still to be tried, and afterwards it
// means the failure notice is due.
enum client_stage { client_connecting, client_failed, client_mismatch, client_end };

char client_prompt_line[130] = {};

// The typed password leaves no copy behind, whether sent or cancelled.
void client_prompt_wipe() {
    // Writing through a volatile pointer forces each zero to reach memory. A plain memset could be
    // optimised away, because the buffer need not be read again.
    volatile char* wipe = client_prompt_line;
    for (size_t i = 0; i < sizeof client_prompt_line; ++i) wipe[i] = 0;
}

// Host hooks may be null. This helper and the next two then do nothing, so the connection code can
// call them without testing first.
void client_draw(const char* text) {
    if (mp_host_hooks.draw_notice) mp_host_hooks.draw_notice(text);
}

void client_pump() {
    if (mp_host_hooks.pump_messages) mp_host_hooks.pump_messages();
}

void client_close_menus() {
    if (mp_host_hooks.close_menus) mp_host_hooks.close_menus();
}

// Callers go on to use the pointer whose absence they report here, so this call must not return to
// them.
void client_fatal(const char* text) {
    log_printf("FATAL ERROR: %s\n", text);
    fatal_exit(text, 1);
}

platform::net_session* client_kit() { return session_channel ? session_channel->getSession() : nullptr; }

// Record 0: the server connection, with the server's address when the kit
// knows it.
void client_server_record(platform::net_session& kit) {
    mp_client& server = mp_clients[0];
    server.session_id = 0;
    server.player_no = 0;
    server.is_server = 1;
    // is_server must already be 1 at this point: set_id_range reads it to choose the server's
    // range and ignores the slot number in that case.
    server.set_id_range(0);
    server.password_attempts = 0;
    mp_set_address(server, kit.peer_address(platform::net_server_id).c_str());
}

void client_send_password(const char* password) {
    transmit(mp_clients[0], mp_password_message(pending_challenge, password), true);
}

// The player's objects leave the server with the life: each id of the own
// range that holds an object goes as a destroyed object with reason 2.
void client_withdraw_objects() {
    if (mp_own_slot < 1 || mp_own_slot > mp_client_slots) return;
    const mp_client& own = mp_clients[mp_own_slot];
    // The range is clipped to 0..mp_id_count - 1 because the ids index mp_objects and mp_id_stamp
    // directly. id_end itself is not part of the range.
    for (int id = std::max(0, int(own.id_first)); id < own.id_end && id < mp_id_count; ++id) {
        if (!mp_object(id)) continue;
        mpm_destroy_object m;
        m.mp_id = int16_t(id);
        m.killer = 0;
        m.reason = 2;
        transmit(mp_clients[0], m, true);
        mp_objects[id] = {};
        mp_id_stamp[id] = 0;
    }
}

// Counts the wait down in steps of 100 ms, pumping the host and processing network messages so the
// connection stays served meanwhile. A wait of 0, as before the first life, returns at once
// without drawing anything.
void client_respawn_wait(int32_t wait_ms) {
    int shown = -1;
    uint32_t last = platform::time_ms();
    while (wait_ms > 0) {
        client_pump();
        const uint32_t now = platform::time_ms();
        // The unsigned difference stays right when the millisecond clock wraps. Until 100 ms have
        // passed the loop only pumps and sleeps briefly.
        if (now - last < 100) {
            platform::sleep_ms(10);
            continue;
        }
        last = now;
        mp_process_messages(100);
        wait_ms = std::max(0, wait_ms - 100);
        // The notice is redrawn only when the whole second changes. Starting shown at -1 makes the
        // first step draw as well.
        if (wait_ms / 1000 != shown) {
            shown = wait_ms / 1000;
            client_draw(mp_respawn_text(wait_ms).c_str());
        }
    }
}

// A life's start: the world made afresh, the player's body and craft in the
// own record, the region asked for and the launch from the station.
void client_life_start() {
    client_close_menus();
    // Every id is emptied, not just the player's own range, since the whole world is about to be
    // remade. The server is asked for the region's objects again further down.
    for (int id = 0; id < mp_id_count; ++id) {
        mp_objects[id] = {};
        mp_id_stamp[id] = mp_stamp_new_life;
    }
    // Without a valid own slot the record falls back to slot 0, which keeps the index inside the
    // table.
    mp_client& own = mp_clients[mp_own_slot >= 1 && mp_own_slot <= mp_client_slots ? mp_own_slot : 0];
    mp_last_id = own.id_first;
    // Handles into the old world are dropped from all records before the restart hook runs, so
    // that no record keeps pointing at an object from the previous life.
    for (mp_client& c : mp_clients) {
        c.body = {};
        c.craft = {};
        c.docked_at = -1;
    }
    if (mp_host_hooks.restart_life) mp_host_hooks.restart_life();
    // The controlled object is fetched only after the restart, because the earlier one belonged to
    // the old world.
    dynamic* body = mp_host_hooks.controlled_object ? mp_host_hooks.controlled_object() : nullptr;
    if (body) {
        // set_body has to come before the populate request: it derives own.region from the body,
        // and that region is what the request carries.
        own.set_body(body);
        if (!body->is_person()) own.set_craft(body);
        // The body counts as docked until the launch below is over. The bit is cleared after the
        // wait, whether the launch succeeded or the time ran out.
        body->state_bits |= state_docked;
        mpm_populate_region populate;
        populate.region = own.region;
        transmit(mp_clients[0], populate, true);
    }
    const uint32_t start = platform::time_ms();
    // Tries the launch about every 100 ms, handling messages in between, until the hook reports
    // success or mp_launch_wait_ms has passed. A missing hook ends the wait at once. The hook
    // takes a zero-based player index, so slot 1 is passed as 0.
    while (platform::time_ms() - start < uint32_t(mp_launch_wait_ms)) {
        if (!mp_host_hooks.launch || mp_host_hooks.launch(true, mp_own_slot - 1)) break;
        platform::sleep_ms(100);
        mp_process_messages(100);
    }
    // This closing call with false is made after success and after a timeout alike.
    if (mp_host_hooks.launch) mp_host_hooks.launch(false, mp_own_slot - 1);
    if (body) body->state_bits &= uint8_t(~state_docked);
    if (chat_log) {
        const mp_client& server = mp_clients[0];
        const uint32_t ip = mp_address_ipv4(server.address);
        // The port is stored high byte first: bytes 8 and 254 give 8 * 256 + 254 = 2302.
        const int port = server.address[2] << 8 | server.address[3];
        std::fprintf(chat_log, "Starting client chat log (%u.%u.%u.%u : %d) on %s\n", ip >> 24, (ip >> 16) & 255,
                     (ip >> 8) & 255, ip & 255, port, mp_time_text());
        std::fflush(chat_log);
    }
}

// Shuts the run down and returns the loop_exit_state the caller has set. The channel owns the kit,
// so it may be reset only after the polling has given the queued data and the drop about half a
// second to go out.
int client_run_end() {
    sound_shutdown();
    mp_server_close();
    if (session_channel) {
        if (platform::net_session* kit = client_kit()) {
            kit->flush();
            kit->drop(-1);
            // The kit has no threads of its own: it sends what is queued and
            // the drop while it is polled, so the wait polls.
            for (int i = 0; i < 50; ++i) {
                client_pump();
                kit->poll();
                platform::sleep_ms(10);
            }
        }
        session_channel.reset();
    }
    return loop_exit_state;
}

}  // namespace

mp_link_rates mp_client_link_rates(int speed_class, bool up_given, int up_bits, bool down_given, int down_bits) {
    const uint32_t rate = uint32_t(mp_speed_class_rate(speed_class));
    mp_link_rates r;
    // Bits a second become bytes a second: 64000 gives 8000. Negative figures are raised to 0, and
    // since 0 stands for no limit, a given value below 8 also lifts the limit.
    r.send = up_given ? uint32_t(std::max(0, up_bits) / 8) : rate;
    r.receive = down_given ? uint32_t(std::max(0, down_bits) / 8) : rate;
    return r;
}

std::string mp_version_mismatch_text() {
    char text[128];
    std::snprintf(text, sizeof text, "CLIENT VERSION %s INCOMPATIBLE WITH SERVER VERSION %s|OK", client_version,
                  server_version);
    return text;
}

std::string mp_respawn_text(int32_t wait_ms) {
    char text[64];
    std::snprintf(text, sizeof text, "RESPAWN IN %d SECONDS...", int(wait_ms / 1000));
    return text;
}

// Builds the logon from the local player's profile, or from zeros and empty texts when gamer is
// null, and sends it reliably to the server. It runs at the end of a successful connection and
// again before each further life.
void mp_send_own_logon() {
    const int slot = mp_own_slot >= 1 && mp_own_slot <= mp_client_slots ? mp_own_slot : 0;
    int race = 0, caste = 0;
    const char* ship_name = "";
    const char* appearance = "";
    if (gamer) {
        race = alliance_random_race(gamer->race);
        caste = alliance_random_caste(gamer->caste);
        // The carrier's own name; a player without one shows the commander's.
        const bool named = gamer->asset_name[0] && std::strcmp(gamer->asset_name, "NONE") != 0;
        ship_name = named ? gamer->asset_name : gamer->name;
        appearance = gamer->self_model;
    }
    // Both buffers start zeroed and each copy stops one byte short of the end, so a name that is
    // too long is cut and still terminated.
    char ship[sizeof gamer->asset_name + 1] = {};
    char figure[33] = {};
    std::memcpy(ship, ship_name, std::min(sizeof ship - 1, std::strlen(ship_name)));
    std::memcpy(figure, appearance, std::min(sizeof figure - 1, std::strlen(appearance)));
    transmit(mp_clients[0],
             mp_logon_message(race, caste, config.mpName() ? config.mpName() : "", ship, figure, mp_own_slot,
                              mp_clients[slot].session_id, 0, mp_rate_cap),
             true, session_channel_game, 17);
}

// Works as a small state machine, called once per pass. The first call opens the prompt and
// returns 1; later calls poll the hook, where 1 means entered, 2 means cancelled and anything else
// means still typing. Both ways out wipe the line and set prompt_state to 0, so the next call
// opens a fresh prompt.
int mp_password_prompt() {
    if (prompt_state == 0) {
        if (mp_host_hooks.password_step) mp_host_hooks.password_step(true, client_prompt_line, sizeof client_prompt_line);
        prompt_state = 1;
        return 1;
    }
    const int key = mp_host_hooks.password_step
                        ? mp_host_hooks.password_step(false, client_prompt_line, sizeof client_prompt_line)
                        : 2;  // nobody can type: as cancelled
    if (key == 1) {
        size_t n = std::strlen(client_prompt_line);
        // The line can come back with a '_' at its end; one such character is removed before the
        // password is sent.
        if (n > 0 && client_prompt_line[n - 1] == '_') client_prompt_line[--n] = 0;
        client_send_password(client_prompt_line);
        client_prompt_wipe();
        prompt_state = 0;
        client_close_menus();
        // From here mp_connect shows the checking notice and opens no new prompt while this flag
        // stays set.
        password_pending = 1;
        return 0;
    }
    if (key == 2) {
        client_prompt_wipe();
        prompt_state = 0;
        return 2;
    }
    return 1;
}

// Runs in three phases: start the join, poll until the kit reports a connection, then go through
// the logon passes until the server accepts, a check fails or the passes run out. Record 0 is
// filled in before the first wait because each failure path that returns hands it to remove.
bool mp_connect() {
    password_pending = 0;
    const char* last_server = config.mpLastServerAddress();
    const std::string address = last_server ? last_server : "";
    mp_settings_path_build();
    mp_clients_reset();
    mp_create_session();
    mp_rate_cap = 0;
    platform::net_session* kit = client_kit();
    if (!kit) client_fatal("Server Connection Failed");
    const mp_link_rates rates =
        mp_client_link_rates(config.mpConnectSpeed(), up_rate_given != 0, up_rate, down_rate_given != 0, down_rate);
    // The receive limit comes first in this call, the reverse of the field order in mp_link_rates.
    kit->set_rate_limits(rates.receive, rates.send);
    for (mp_client& c : mp_clients) c.sent_count = c.received_count = c.received_bytes = 0;
    platform::net_join_address where;
    platform::net_parse_join_address(address, platform::net_default_port, where);
    log_printf("XPSession Version %d,port %d\n", 5900, int(where.port));
    mp_logon_reset();
    version_ok = 1;
    // A password given in advance is tried once, without asking the player. If the server still
    // holds a challenge after that, the prompt takes over.
    bool first_try = connect_password[0] != 0;
    prompt_state = 0;
    // The kit reads host, host:port (0 is 2302) and SESSION:// URLs alike,
    // and says itself that a NATUDP@ URL runs over plain UDP.
    if (!kit->join(address, platform::net_default_port)) client_fatal("Server Connection Failed");
    if (log_level > 1) log_printf("Adding %d \n", 0);
    client_server_record(*kit);
    while (!kit->connected()) {
        client_pump();
        kit->poll();
        if (const int error = kit->error_state(); error != 0) {
            // The kit itself failing is fatal; a server that never answers,
            // refuses or goes before the session stands is a failed
            // connection like any other, and the player is told so.
            if (error == platform::net_error_host) client_fatal("Server Connection Failed");
            log_printf("Server Connection Failed (code %d)\n", error);
            mp_trace(client_module, __LINE__, "Join failed\n");
            remove(mp_clients[0]);
            return false;
        }
        client_draw("Waiting for server...");
        platform::sleep_ms(10);
    }
    // The record is filled in again now that the connection stands, as the kit may not have known
    // the server's address before.
    client_server_record(*kit);
    mp_trace_open("client", kit->own_id());
    client_draw("Server contacted...");
    platform::sleep_ms(10);
    bool logged_on = false;
    int n = 0;
    if (kit->error_state() != 0) {
        char line[96];
        std::snprintf(line, sizeof line, "FATAL ERROR: Server Initialize Failed (code %d)\n",
                      int(session_channel->takeTrouble()));
        log_printf("%s", line);
        if (log_level > 1) log_printf("Removing %d \n", 0);
        kit->drop(platform::net_server_id);
        // Using up all the passes skips the logon loop, so this failure leaves through the same
        // "Logon failed" path as the others.
        n = mp_connect_passes;
    }
    std::snprintf(client_version, sizeof client_version, "%s", mp_version_text);
    for (; n < mp_connect_passes; ++n) {
        if (kit->error_state() != 0) break;
        client_pump();
        mp_process_messages(10);
        platform::sleep_ms(10);
        if (password_pending) client_draw("Checking password...");
        if (!logon_received) {
            client_draw("Waiting for reply...");
            continue;
        }
        // The version is compared before the challenge is looked at, so a player with the wrong
        // version is never asked for a password. version_ok at 0 is what makes the caller show the
        // mismatch notice rather than the general one.
        if (std::strcmp(client_version, server_version) != 0) {
            version_ok = 0;
            break;
        }
        // A reply with no challenge outstanding means the server has accepted the client.
        if (pending_challenge == 0) {
            logged_on = true;
            break;
        }
        if (first_try) {
            // Clearing the flag makes the following passes wait for the server's next reply
            // instead of judging the old one again.
            logon_received = 0;
            password_pending = 1;
            first_try = false;
            if (transmit(mp_clients[0], mp_password_message(pending_challenge, connect_password), true)) break;
            continue;
        }
        if (password_pending) {
            // The user is not typing while the answer travels; while the prompt
            // is open the count stands still.
            continue;
        }
        const int answer = mp_password_prompt();
        if (answer == 2) {
            transmit(mp_clients[0], mpm_logoff{}, true);
            // The logoff is flushed here because record 0 is removed right after the loop.
            if (session_channel && session_channel->session) session_channel->session->flush();
            break;
        }
        // The loop's own ++n follows this. While the prompt is open, n = 120 becomes 119 and then
        // 120 again, so typing costs no passes. A sent answer sets -1, which becomes 0 and gives
        // the server the full mp_connect_passes to reply.
        n = answer == 0 ? -1 : n - 1;
    }
    if (!logged_on) {
        mp_trace(client_module, __LINE__, "Logon failed\n");
        remove(mp_clients[0]);
        return false;
    }
    mp_send_own_logon();
    return true;
}

// Drives the notices and the connection first, then loops over lives. With a notice open, a pass
// only advances that notice; with none open, the switch picks the next step. A failed connection
// goes through its notice to client_end, which ends the run with loop_exit_state 1.
int mp_client_session() {
    loop_exit_state = 0;
    int stage = client_connecting;
    int open_passes = 0;
    bool open = false;
    bool connected = false;
    while (!connected) {
        client_pump();
        if (open) {
            ++open_passes;
            // Without a notice_frame hook the connecting notice counts as open, so the pass count
            // can still reach the point where the connection is tried.
            open = mp_host_hooks.notice_frame ? mp_host_hooks.notice_frame() : stage == client_failed;
            if (stage == client_failed && open_passes > client_notice_passes) {
                // The connecting notice (stage 1 of the screen) has been seen.
                connected = mp_connect();
                if (!connected && !version_ok) stage = client_mismatch;
                client_close_menus();
                open = false;
            }
            continue;
        }
        open_passes = 0;
        switch (stage) {
            case client_connecting:
                if (mp_host_hooks.open_notice) mp_host_hooks.open_notice(mp_notice_connecting);
                stage = client_failed;  // the next step: connect, or show that it failed
                open = true;
                break;
            case client_failed:
            case client_mismatch:
                auto_connect = 0;
                if (mp_host_hooks.open_notice)
                    mp_host_hooks.open_notice(stage == client_failed ? mp_notice_connect_failed
                                                                     : mp_notice_version_mismatch);
                stage = client_end;
                // With no hook to report that the notice was closed, it is not waited for, and the
                // next pass ends the run.
                open = mp_host_hooks.notice_frame != nullptr;
                break;
            default:
                loop_exit_state = 1;
                return client_run_end();
        }
    }
    // The first life starts without a wait; later ones wait spawn_time seconds, converted to
    // milliseconds.
    int32_t respawn_ms = 0;
    for (;;) {
        client_respawn_wait(respawn_ms);
        client_life_start();
        if (mp_host_hooks.main_loop) mp_host_hooks.main_loop();
        client_withdraw_objects();
        respawn_ms = spawn_time * 1000;
        // State 4 ends the run without showing the front end. Otherwise screen 20 leads to another
        // life, and any other screen ends the run with state 1.
        if (loop_exit_state == 4) break;
        const int screen = mp_host_hooks.enter_frontend ? mp_host_hooks.enter_frontend() : 20;
        if (screen != 20) {
            loop_exit_state = 1;
            break;
        }
        mp_send_own_logon();
    }
    return client_run_end();
}

void mp_client_session_reset() {
    client_version[0] = 0;
    version_ok = 1;
    prompt_state = 0;
    // The whole buffer is cleared, not just its first byte, so no typed characters remain behind
    // the terminator.
    std::memset(client_prompt_line, 0, sizeof client_prompt_line);
}
