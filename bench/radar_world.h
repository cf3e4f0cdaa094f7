#pragma once
// The radar benchmarks' world: one region, class 0 a space craft and class 1
// a ground object, the carrier the player's craft facing +z with its
// displays on and the space mode, and the contact list installed.
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "world/world.h"
#include "one_region.h"

namespace qvbench {

inline dynamic* radar_world_player = nullptr;

// Class 0 a space craft, class 1 a ground object.
struct radar_world {
    qvbench::one_region region;
    radar_world() {
        objdef_table.assign(2, objdef{});
        objdef_table[0].class_type = 22;
        objdef_table[1].class_type = 14;
        objdef_count = 2;
        object_class_list = {{"SHIP.3D", "SHIP", 0x1020}, {"TANK.3D", "TANK", 0x410}};
        craft_records_static_build();
        for (int i = 0; i < craft_record_count; ++i) craft_record_setup(i);
        craft_record& c = *craft_record_at(0);
        c.flags = object_placed | object_is_dynamic;
        c.region = region_handle(0);
        c.slot_state = slot_in_space;
        // Without a command state the sensors draw their power through the
        // engines (a carrier's owner slot would ask the ship's power).
        c.owner_slot = -1;
        c.engines_on = 1;
        c.radar_mode = 2;
        c.radar_mask = 0x63FD | 0x1000;
        for (uint8_t& t : c.display_toggles) t = 1;
        c.transform.set_axis(0, 0, 0, 1);
        c.transform.set_axis(1, 1, 0, 0);
        c.transform.set_axis(2, 0, 1, 0);
        radar_world_player = &c;
        dynamics_import.player_craft = [] { return radar_world_player; };
        radar_install();
    }
    ~radar_world() {
        radar_uninstall();
        dynamics_import.player_craft = nullptr;
        radar_world_player = nullptr;
        craft_records_free_targets();
        craft_records_static_tear_down();
        object_class_list.clear();
    }
    // An identified object of the class ahead of the player, spread out.
    static dynamic* add(int class_index, int i) {
        dynamic* d = qvbench::add_ai_craft({double(i % 50) * 40 - 1000, double(i / 50 % 50) * 30 - 750, 3000.0 + i});
        d->objdef = d->core_def = objdef_handle(class_index);
        d->class_index = int16_t(class_index);
        d->identification = 0x7fffff;
        d->race = 3;
        return d;
    }
};

}  // namespace qvbench
