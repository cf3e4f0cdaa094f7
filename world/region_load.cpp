// Loading regions: the scene group and the mission step.
#include "world/region_load.h"

#include <string>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "world/connect.h"
#include "world/group_file.h"
#include "world/mission_file.h"
#include "world/objects.h"

mission_standin_calls mission_calls;


region* region_load(region* r, bool load_mission, bool start_scripts) {
    if (!r) {
        log_printf("NULL region in region_load\n");
        fatal_exit("NULL region in region_load", 1);
    }
    if (r->loaded) return r;
    // Listed before its group is read; the loaded check above keeps a repeat call from appending
    // the region twice.
    loaded_regions_append(r);
    const std::string file = r->surface_kind ? std::string("NULL.3DC") : std::string(r->name() ? r->name() : "") + ".3DC";
    if (!group_load_3dc(file.c_str(), r, nullptr)) fatal_exit("Error Loading " + file, 1);
    r->loaded = 1;
    // Without load_mission, start_scripts has no effect, and a network client stops here whatever
    // both say.
    if (network_client || !load_mission) return r;
    mis_load_region(r);
    if (!start_scripts) return r;
    // The link is read after the set-up call, so objects a script links behind its own are visited
    // too.
    for (platform::handle32 h = r->objects; dynamic* d = dynamic_resolve(h); h = d->next)
        if (d->script) script_init_object(r, d);
    return r;
}
