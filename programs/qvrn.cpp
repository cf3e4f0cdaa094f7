// qvrn: the single-player program.
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "singleplayer/singleplayer.h"
#include "world/world.h"

namespace {

// The program's globals, in the order of core/static_setup.h.
const static_setup_step setup_steps[] = {
    {"start", [] { return 0; }, nullptr},
    sqrt_table_setup_step,
    {"craft records", craft_records_static_build, craft_records_static_tear_down},
    {"waypoint sets", waypoints_static_build, waypoints_static_tear_down},
    resource_sets_setup_step,
    config_setup_step,
};

}  // namespace

int main(int argc, char** argv) {
    // This program's object records lack the multiplayer fields in every image it writes or reads.
    object_record_layout = record_layout::single_player;
    singleplayer_hooks_install();
    program_view_key = singleplayer_view_key;
    return program_main(setup_steps, qvrn_command_line, argc, argv);
}
