// Stand-ins of the support-craft steps (see support_standins.h).
#include "command/support_standins.h"

#include "dynamics/dynamics.h"
#include "player/player.h"

// Records the deploy, retrieve and load steps through standin_record; the cargo test instead reads
// the player's records.
void deploy_oc(dynamic& shuttle) { standin_record("deploy_oc", &shuttle); }
void retrieve_oc(dynamic& shuttle, int) { standin_record("retrieve_oc", &shuttle); }
void deploy_drone(dynamic& craft) { standin_record("deploy_drone", &craft); }
void retrieve_drone(dynamic& shuttle, int) { standin_record("retrieve_drone", &shuttle); }

bool support_craft_has_drone_cargo(dynamic& shuttle) {
    // Owner slots 17 to 32 map to records 0 to 15, so slot 20 reads sc[3]. Other slots, or no
    // gamer, count as no cargo.
    const int s = shuttle.owner_slot - 17;
    if (!gamer || s < 0 || s >= 16) return false;
    const int d = gamer->sc[s].drone;
    if (d < 0 || d >= 16) return false;
    for (int k = 0; k < 10; ++k)
        if (gamer->drones[d].counts[k] > 0) return true;
    return false;
}

void support_craft_load_drone_cargo(dynamic& shuttle) { standin_record("support_craft_load_drone_cargo", &shuttle); }
