/*
 * Notes each call by name through `standin_record`. A view change is noted and nothing more, while
 * the recall also picks a cockpit mode from the player's craft record and passes it to
 * `restart_import.set_view_mode` when that hook is filled.
 */
#include "world/transit_standins.h"

#include <string>

#include "dynamics/dynamics.h"
#include "world/region.h"
#include "world/craft_records.h"
#include "world/restart.h"

namespace {
void record(const std::string& what, const void* object = nullptr) { standin_record(what.c_str(), object); }
}  // namespace


void set_player_view_mode(dynamic* previous, int view_mode) {
    record("set_player_view_mode " + std::to_string(view_mode), previous);
}

void team_craft_recall() {
    record("team_craft_recall");
    const craft_record* c = craft_record_of(dynamics_player_craft());
    if (!c || !restart_import.set_view_mode) return;
    // The cockpit view of the craft's kind: carrier, fighter, shuttle,
    // ground vehicle, on foot.
    const int mode = c->kind_body ? 24 : c->kind_vehicle ? 18 : c->kind_support ? 12 : c->kind_fighter ? 6 : 0;
    restart_import.set_view_mode(mode);
}
