#pragma once
// What the multiplayer client's run needs of the application: its notices,
// the password prompt, a life's world, the launch and the front end
// (`mp_host_hooks`, multiplayer/session.h).
struct mp_host_hook_table;

void mp_client_hooks_fill(mp_host_hook_table& hooks);
