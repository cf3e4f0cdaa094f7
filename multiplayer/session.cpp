#include "multiplayer/session.h"

#include <algorithm>

#include "core/core.h"
#include "platform/platform.h"

mp_host_hook_table mp_host_hooks{};

void mp_server_session() {
    if (mp_host_hooks.start_world) mp_host_hooks.start_world();
    if (mp_host_hooks.main_loop) mp_host_hooks.main_loop();
    log_printf("Server shutting down\n");
}

int mp_client_session() { return 1; }

void mp_process_messages(int) {
    if (!dedicated_server) return;
    debug_log_open();
    if (mp_host_hooks.pump_messages) mp_host_hooks.pump_messages();
    int wait = mp_host_hooks.ms_to_next_tick ? mp_host_hooks.ms_to_next_tick() : mp_max_wait_ms;
    wait = std::clamp(wait, 0, mp_max_wait_ms);
    if (wait > 0) platform::sleep_ms(uint32_t(wait));
}

void mp_server_close() {}

void mp_clear_docked() {}
