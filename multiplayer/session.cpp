#include "multiplayer/session.h"

#include "core/core.h"
#include "multiplayer/clients.h"
#include "multiplayer/object_ids.h"
#include "platform/platform.h"

mp_host_hook_table mp_host_hooks{};

void mp_server_session() {
    // The player records and the id tables: record 0 is the server's, with
    // the server's id range.
    mp_clients_reset();
    mp_ids_reset();
    mp_client& server = mp_clients[0];
    server.is_server = 1;
    server.player_no = 0;
    server.session_id = platform::net_server_id;
    server.set_id_range(0);
    if (mp_host_hooks.start_world) mp_host_hooks.start_world();
    if (mp_host_hooks.main_loop) mp_host_hooks.main_loop();
    log_printf("Server shutting down\n");
}

int mp_client_session() { return 1; }

void mp_server_close() {}

void mp_clear_docked() {}
