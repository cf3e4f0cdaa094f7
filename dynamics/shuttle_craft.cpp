// A shuttle's drone and ground vehicle: deployment on a planet surface and
// retrieval (see shuttle_craft.h).
#include "dynamics/shuttle_craft.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/core.h"
#include "dynamics/factory.h"
#include "dynamics/handles.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "dynamics/orders.h"
#include "dynamics/placement.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

namespace {

// Lies outside the valid indices 0 to 15, so the range tests in the deploy functions also catch an
// empty place.
constexpr int shuttle_none = 99;
constexpr int16_t drone_status_destroyed = 3;
constexpr int16_t drone_status_aboard = 6;
constexpr int16_t drone_status_offline = 9;
constexpr int16_t drone_status_deployed = 10;
constexpr int16_t vehicle_status_ready = 6;

// The radio is an optional import: without it the message is dropped and the action goes on as
// usual.
void shuttle_radio(const char* text) {
    if (world_import.radio_message_post) world_import.radio_message_post(0, text, nullptr, nullptr, 1000, 15, 0);
}

// A region handle that resolves to nothing counts as no surface, so deployment is refused there.
bool shuttle_on_surface(const dynamic& d) {
    const region* r = region_from_handle(d.region);
    return r && r->surface_kind != 0;
}

// The shuttle's index 0..15 in the command state, or -1 when it is none of
// the player's shuttles (or there is no command state).
int shuttle_index(const dynamic& d) { return gamer && d.is_player_shuttle() ? d.owner_slot - 17 : -1; }

// Drones are indexed from 0 but announced from 1: index 2 is spoken of as drone 3. A text longer
// than the buffer is cut off, not overrun.
void shuttle_drone_text(int drone, const char* key) {
    char text[256];
    std::snprintf(text, sizeof text, "%s %d %s", msgtree_lookup("TRANSIT_DRONE"), drone + 1, msgtree_lookup(key));
    shuttle_radio(text);
}

void shuttle_sc_text(int sc, const char* key) {
    char text[256];
    std::snprintf(text, sizeof text, "SC-%d %s", sc + 1, msgtree_lookup(key));
    shuttle_radio(text);
}

}  // namespace

// Refusals found here are put on the radio as one text, "OV" plus the reason. Once the vehicle is
// ready, transit_launch_craft does the work and the speaking.
void deploy_oc(dynamic& shuttle) {
    if (!shuttle_on_surface(shuttle)) {
        shuttle_radio(msgtree_lookup("TRANSIT_ATV_SPACE_DEPLOY"));
        return;
    }
    std::string text = "OV";
    const int sc = shuttle_index(shuttle);
    if (sc >= 0) {
        const int oc = gamer->sc[sc].oc;
        // Covers the empty value 99 and keeps `oc` a valid index for gamer->oc below.
        if (oc < 0 || oc >= 16) {
            text = text + " " + msgtree_lookup("TRANSIT_NOT_ON_BOARD");
        } else if (gamer->oc[oc].status == vehicle_status_ready) {
            // The launch tells its own refusals; a vehicle that went out is
            // news for the radar's target list only.
            craft_record* vehicle = craft_record_at(33 + oc);
            // Ground vehicles sit in the craft records from 33 on, so vehicle 2 is record 35. The
            // contact list is rebuilt only after a launch that succeeded.
            if (vehicle && transit_launch_craft(*vehicle, shuttle, nullptr) && world_import.contact_list_rebuild)
                world_import.contact_list_rebuild();
            // Returns past the final radio call, which would otherwise add a bare "OV" to what the
            // launch has said.
            return;
        } else {
            text = text + " " + msgtree_lookup("TRANSIT_LAUNCH_NOT_READY");
        }
    }
    shuttle_radio(text.c_str());
}

// The checks run from the place to the drone: surface, player shuttle, landed, a drone on board,
// and its status. The object is made only after all of them pass, and the command state changes
// only once that object and the carrier record exist.
void deploy_drone(dynamic& shuttle) {
    if (!shuttle_on_surface(shuttle)) {
        shuttle_radio(msgtree_lookup("TRANSIT_DRONE_SPACE_DEPLOY"));
        return;
    }
    const int sc = shuttle_index(shuttle);
    // Silent, unlike the other refusals: a craft that is none of the player's shuttles has no SC
    // number to report. Past this point `gamer` is known to be set, because shuttle_index gives -1
    // without it.
    if (sc < 0) return;
    if (!shuttle.landed) {
        shuttle_radio(msgtree_lookup("CANNOT DEPLOY DURING FLIGHT"));
        return;
    }
    const int d = gamer->sc[sc].drone;
    if (d < 0 || d >= 16) {
        char text[256];
        std::snprintf(text, sizeof text, "%s SC-%d", msgtree_lookup("TRANSIT_MISSING_DRONE"), sc + 1);
        shuttle_radio(text);
        return;
    }
    // Only a drone that is aboard goes on. A status not listed here ends the request without a
    // message.
    switch (gamer->drones[d].status) {
    case drone_status_destroyed: shuttle_drone_text(d, "TRANSIT_DRONE_DESTROYED"); return;
    case drone_status_deployed: shuttle_drone_text(d, "TRANSIT_DRONE_DEPLOYED"); return;
    case drone_status_offline: shuttle_drone_text(d, "TRANSIT_DRONE_OFFLINE"); return;
    case drone_status_aboard: break;
    default: return;
    }
    region* r = region_from_handle(shuttle.region);
    // `r` cannot be null here: shuttle_on_surface has resolved the same handle.
    object_core* made = launch_object(r, launch_beside_left, 0, nullptr, &shuttle, 0, drone_model_name, 1.0f, -1);
    dynamic* drone = made ? made->as_dynamic() : nullptr;
    craft_record* carrier = craft_record_at(0);
    if (!drone || !carrier) {
        // The drone stays aboard; the crew reports it as already out.
        shuttle_drone_text(d, "TRANSIT_DRONE_DEPLOYED");
        return;
    }
    gamer->deploy_drone(sc, region_planet_location_id(r));
    char text[256];
    char first[128];
    std::snprintf(first, sizeof first, "%s", msgtree_lookup("TRANSIT_DRONE_DEPLOY1"));
    std::snprintf(text, sizeof text, "%s %d %s SC-%d", first, d + 1, msgtree_lookup("TRANSIT_DRONE_DEPLOY2"), sc + 1);
    shuttle_radio(text);
    // The carrier's slot d is how retrieve_drone finds the object again, so the slot number must
    // stay the drone's index in the command state.
    carrier->drones[d] = head_handle(drone);
    drone->state = 18;
    drone->order = 12;
    // Its bottom is measured again from the model when it is next placed.
    if (drone->class_index >= 0 && size_t(drone->class_index) < objdef_table.size())
        objdef_table[size_t(drone->class_index)].bottom_distance = -1.0f;
    // Called with the drone's own x and y, so the launch has already chosen the spot beside the
    // shuttle.
    place_on_ground(*drone, drone->position.x, drone->position.y);
    drone->landed = 1;
}

// A drone is taken aboard only if its object resolves, stands in the shuttle's region and has the
// status deployed. The command state must accept it before the object is removed.
void retrieve_drone(dynamic& shuttle, int i) {
    const int sc = shuttle_index(shuttle);
    craft_record* carrier = craft_record_at(0);
    if (sc < 0 || !carrier) return;
    if (gamer->sc[sc].drone != shuttle_none) {
        shuttle_sc_text(sc, "TRANSIT_DRONE_DOCK_CONFLICT");
        return;
    }
    // A negative index asks for a search, which takes the lowest slot whose object is in the
    // shuttle's region. If none is, `i` stays -1 and the request ends as too distant.
    if (i < 0)
        for (int k = 0; k < craft_drone_slots && i < 0; ++k) {
            const dynamic* out = dynamic_resolve(carrier->drones[k]);
            if (out && out->region == shuttle.region) i = k;
        }
    // The range test covers a failed search as well as a caller's bad index. With `drone` null,
    // the next condition stops before it reads gamer->drones[i].
    dynamic* drone = i >= 0 && i < craft_drone_slots ? dynamic_resolve(carrier->drones[i]) : nullptr;
    if (!drone || drone->region != shuttle.region || gamer->drones[i].status != drone_status_deployed) {
        shuttle_radio(msgtree_lookup("TRANSIT_DRONE_DISTANT"));
        return;
    }
    // Any result but 0 is a refusal. Docking comes first so that a refusal leaves the object and
    // the carrier's slot as they were.
    if (gamer->dock_drone(i, sc) != 0) {
        shuttle_radio(msgtree_lookup("TRANSIT_DOCK_FAILED"));
        return;
    }
    // The slot is emptied with the object's removal, so a later search does not meet this drone.
    // The message below needs only the two indices, not the object.
    carrier->drones[i] = {};
    drone->vanish();
    char text[256];
    std::snprintf(text, sizeof text, "SC-%d %s %d", sc + 1, msgtree_lookup("TRANSIT_RETRIEVED_DRONE"), i + 1);
    shuttle_radio(text);
}

// Works like retrieve_drone, but a vehicle is a lasting craft record, so it is found by record
// number and slot state, not through a handle list of the carrier.
void retrieve_oc(dynamic& shuttle, int i) {
    const int sc = shuttle_index(shuttle);
    if (sc < 0) return;
    if (gamer->sc[sc].oc != shuttle_none) {
        shuttle_sc_text(sc, "TRANSIT_ATV_DOCK_CONFLICT");
        return;
    }
    // Used both for the search and for the final check. The range test comes first, so -1 and
    // numbers from 16 up never reach craft_record_at.
    auto out_here = [&](int v) {
        const craft_record* c = v >= 0 && v < 16 ? craft_record_at(33 + v) : nullptr;
        return c && c->slot_state == slot_in_space && c->region == shuttle.region;
    };
    if (i < 0) {
        const AssetClass* asset = player_asset_class();
        // The search covers only as many vehicles as the player's asset class has, 16 at most.
        // Without an asset class the count is 0, nothing is found and the request ends as too
        // distant.
        const int count = asset ? std::min(asset->oc_count(), 16) : 0;
        for (int v = 0; v < count && i < 0; ++v)
            if (out_here(v)) i = v;
    }
    if (!out_here(i)) {
        shuttle_radio(msgtree_lookup("TRANSIT_ATV_DISTANT"));
        return;
    }
    // A refused dock tells its own reason; only a vehicle taken aboard is
    // reported as retrieved.
    if (!transit_dock_into(shuttle, *craft_record_at(33 + i))) return;
    // Reached only after the dock succeeded. The record passed to it was not null, since out_here
    // had just tested the same one.
    char text[256];
    std::snprintf(text, sizeof text, "SC-%d %s %d", sc + 1, msgtree_lookup("TRANSIT_RETRIEVED_ATV"), i + 1);
    shuttle_radio(text);
}
