// qvrnmp: the multiplayer program (client, dedicated server, chat client).
#include "core/core.h"
#include "game/game.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

// The program's globals, in the order of core/static_setup.h.
const static_setup_step setup_steps[] = {
    {"start", [] { return 0; }, nullptr},
    sqrt_table_setup_step,
    {"craft records", craft_records_static_build, craft_records_static_tear_down},
    resource_sets_setup_step,
    config_setup_step,
};

}  // namespace

int main(int argc, char** argv) {
    // Before the first step, so that SIGINT or SIGTERM during the set-up takes
    // the quit path once the window runs instead of killing the program.
    platform::install_quit_signal_handler();
    int code = static_setup_run(setup_steps);
    if (code == static_setup_quit) return 0;
    if (code != 0) return code;
    code = WinMain(qvrnmp_command_line, join_arguments(argc, argv).c_str(), 1);
    static_teardown();
    return code;
}
