// The dedicated server's run, its session and its close (see session.h).
#include "multiplayer/session.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "multiplayer/advertise.h"
#include "multiplayer/clients.h"
#include "multiplayer/lobby.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/remote_admin.h"
#include "multiplayer/server_settings.h"
#include "multiplayer/session_channel.h"
#include "platform/platform.h"
#include "world/world.h"

// Takes the dedicated server from its tables and first scenario through its run to its close.
// mp_server_session prepares the state, hands control to the main_loop hook and shuts down when
// that returns. The network session is not opened there but in mp_server_create, which needs the
// settings path that mp_server_session has built. Both closing paths work on the shared
// session_channel, lobby_on and advertising_on, and log out of the lobby before the peers are
// dropped.
mp_host_hook_table mp_host_hooks{};
int64_t server_start_time = 0;

namespace {

constexpr const char* session_name = "Ravelin_1";

void session_radio(const char* text, int colour) {
    if (world_import.radio_message_post) world_import.radio_message_post(0, text, nullptr, nullptr, 250, colour, 4);
}

}  // namespace

void mp_server_session() {
    mp_clients_reset();
    // The server has no player, but its world reads the data tables.
    gamedata_load();
    mp_ids_reset();
    mp_client& server = mp_clients[0];
    server.is_server = 1;
    server.player_no = 0;
    server.set_id_range(0);
    // The path comes first: the scenario choice and the remote administration keys below are read
    // from that file.
    mp_settings_path_build();
    mp_choose_scenario();
    log_printf("Starting Server Session: %s\n", mp_scenario);
    qvrsa_server.start(mp_read_remote_password(), mp_read_remote_admin_from());
    // The hand weapons read afresh, so an edited ItemMgr.ini takes effect
    // without the rest of the tables.
    weapon_table_free();
    ItemMgrParser weapons;
    if (weapons.load(gamedata_set) != 0) fatal_exit(weapons.fault, 1);
    if (mp_host_hooks.start_world) mp_host_hooks.start_world();
    const int exit_state = mp_host_hooks.main_loop ? mp_host_hooks.main_loop() : 0;
    log_printf("%s: Server Shutting Down (%d,%d)\n", mp_time_text(), exit_state, 0);
    if (chat_log) {
        std::fprintf(chat_log, "Closing server chat log on %s\n", mp_time_text());
        std::fflush(chat_log);
    }
    gamedata_free();
    if (mp_host_hooks.flush_world) mp_host_hooks.flush_world();
    advertise_stop();
    advertising_on = 0;
    if (session_channel) {
        if (lobby_on) lobby_logout();
        if (platform::net_session* kit = session_channel->getSession()) {
            // Dropping here passes the shutdown reason; the channel's destructor, run by the reset
            // below, drops the peers without one.
            kit->drop(-1, platform::net_drop_shutdown);
            kit->poll();
        }
        platform::sleep_ms(500);
        session_channel.reset();
    }
    qvrsa_server.stop();
}

void mp_create_session() {
    auto kit = std::make_unique<platform::net_session>();
    // The kit's switches: two on, then one off.
    kit->set_switch(0, true);
    kit->set_switch(1, true);
    kit->set_switch(2, false);
    // Replacing an existing channel destroys it, which drops its peers and discards its queued
    // messages.
    session_channel = std::make_unique<SessionChannel>();
    session_channel->setSession(std::move(kit));
}

void mp_server_create() {
    mp_create_session();
    for (mp_client& c : mp_clients) c.sent_count = c.received_count = c.received_bytes = 0;
    platform::net_session* kit = session_channel ? session_channel->getSession() : nullptr;
    if (!kit) {
        // Without a channel nothing can listen: say so and try again next step.
        session_radio("Server Construction Failed", 4);
        session_channel.reset();
        return;
    }
    mp_read_server_settings();
    mp_read_session_settings();
    // The setting is in bits and the kit takes bytes: 800000 gives 100000 for both limits.
    if (server_bandwidth_limit > 0)
        kit->set_rate_limits(uint32_t(server_bandwidth_limit / 8), uint32_t(server_bandwidth_limit / 8));
    // 0 is passed on and asks for a free port; a value outside 0..65535 falls back, so 70000
    // becomes 2302.
    kit->set_listen_port(uint16_t(server_port < 0 || server_port > 65535 ? 2302 : server_port));
    if (server_type != 0) {
        log_printf("Server type %d: NAT traversal through %s is not available; plain UDP\n", int(server_type),
                   mp_master_host());
        kit->create(session_name, "NATUDP@");
    } else {
        kit->create(session_name);
    }
    // The trace can open only now, because its file name holds the id of the created session.
    mp_trace_open("server", kit->own_id());
    mp_clients[0].session_id = kit->own_id();
    mp_clients[0].player_no = 0;
    char line[256];
    if (kit->error_state() != 0) {
        std::snprintf(line, sizeof line, "Server Init Failed %d (code %d, data %d)\n", kit->error_state(), 0, 0);
        session_radio(line, 4);
        log_printf("%s", line);
        fatal_exit(line, -1);
    }
    // Set only after the host listens, so mp_server_close logs no uptime for a server that never
    // got this far.
    server_start_time = int64_t(std::time(nullptr));
    const std::string address = platform::ms_dotted(kit->local_address());
    // Read back from the kit, since a setting of 0 leaves the number open until now; advertising
    // and the lobby get this actual port.
    const int port = kit->listen_port();
    std::snprintf(line, sizeof line, "%s: Server (%s : %d) %s Init Succeeded", mp_time_text(), address.c_str(), port,
                  mp_scenario);
    session_radio(line, 10);
    log_printf("%s\n", line);
    if (chat_log) {
        std::fprintf(chat_log, "Starting chat server log (%s : %d) on %s\n", address.c_str(), port, mp_time_text());
        std::fflush(chat_log);
    }
    if (net_beep) sound_beep(1000, 100);
    mp_start_advertising(port);
    if (lobby_on) {
        const bool started = lobby_start(port, 4);
        const std::string status = lobby_status_text();
        if (!status.empty()) {
            const std::string text = std::string(mp_time_text()) + ": " + status;
            session_radio(text.c_str(), 10);
            log_printf("%s\n", text.c_str());
        }
        // The server runs on without the lobby.
        if (!started) lobby_on = 0;
    }
}

// Each remainder is split by the next smaller unit: 93784 seconds are 1 day with 7384 left, then 2
// hours with 184 left, then 3 minutes and 4 seconds.
std::string mp_uptime_text(int64_t seconds) {
    char text[96];
    std::snprintf(text, sizeof text, "Server active for %d Days %d Hours,%d Minutes,%d Seconds", int(seconds / 86400),
                  int(seconds % 86400 / 3600), int(seconds % 3600 / 60), int(seconds % 60));
    return text;
}

void mp_server_close() {
    // These conditions cover only the log lines; the closing steps below do not depend on them.
    if (dedicated_server && !network_client && program_log) {
        log_printf("%s: Server closing connections\n", mp_time_text());
        if (server_start_time != 0)
            log_printf("%s\n", mp_uptime_text(int64_t(std::time(nullptr)) - server_start_time).c_str());
    }
    advertise_stop();
    advertising_on = 0;
    // The channel object itself stays in place here; unlike the end of mp_server_session, nothing
    // resets it.
    if (session_channel) {
        if (lobby_on) lobby_logout();
        if (platform::net_session* kit = session_channel->getSession()) {
            kit->drop(-1, platform::net_drop_shutdown);
            kit->poll();
        }
    }
}

