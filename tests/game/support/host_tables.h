#pragma once
// The host tables the game's installers fill (the shell's scene hooks, the
// restart's hooks, a headless world's imports), kept as a test found them and
// given back when it ends: a hook left installed reaches every later case of
// the same process (the radio then steps only in a 3D view the case never
// shows, an answered prompt posts through a world long closed).
#include "ai/ai.h"
#include "command/command.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "hud/hud.h"
#include "multiplayer/multiplayer.h"
#include "scene/scene.h"
#include "world/world.h"

namespace qvtest {

class HostTables {
public:
    HostTables() = default;
    HostTables(const HostTables&) = delete;
    HostTables& operator=(const HostTables&) = delete;
    ~HostTables() {
        restart_import = restart;
        save_game_import = save;
        world_import = world;
        dynamics_import = dynamics;
        damage_import = damage;
        targets_import = targets;
        factory_import = factory;
        craft_store_import = craft_stores;
        transporter_import = transporter;
        transit_import = transit;
        transition_view = transition;
        radio_hooks = radio;
        scene_host_hooks = scene;
        fe_host = frontend;
        shell_hooks = shell;
        world_frame_hooks = frame;
        objdef_models = models;
        hotspot_test_mode = hotspot_mode;
        cockpit_hooks = cockpit;
        trail_import = trail;
        command_host_hooks = command;
        weather_sound_hooks = weather;
        event_ag_region_source = event_region;
        scene_planet_day_length = day_length;
        mp_tacops_region = map_region;
    }

private:
    restart_imports restart = restart_import;
    save_game_imports save = save_game_import;
    world_imports world = world_import;
    dynamics_imports dynamics = dynamics_import;
    damage_imports damage = damage_import;
    targets_imports targets = targets_import;
    factory_imports factory = factory_import;
    craft_store_imports craft_stores = craft_store_import;
    transporter_imports transporter = transporter_import;
    transit_imports transit = transit_import;
    transition_view_links transition = transition_view;
    radio_host_hooks radio = radio_hooks;
    scene_host_hook_table scene = scene_host_hooks;
    fe_host_table frontend = fe_host;
    shell_hook_table shell = shell_hooks;
    world_frame_hook_table frame = world_frame_hooks;
    objdef_model_hooks models = objdef_models;
    const bool* hotspot_mode = hotspot_test_mode;
    cockpit_host_hook_table cockpit = cockpit_hooks;
    trail_marker_imports trail = trail_import;
    command_host_hook_table command = command_host_hooks;
    weather_sound_hook_table weather = weather_sound_hooks;
    region* (*event_region)() = event_ag_region_source;
    int (*day_length)(const region*) = scene_planet_day_length;
    int (*map_region)() = mp_tacops_region;
};

}  // namespace qvtest
