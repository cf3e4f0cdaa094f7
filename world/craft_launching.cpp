// Launches of the player's craft records: the readiness checks in the
// gamer's records come first (a refused launch changes nothing), then the
// record is made from its class beside the launcher and moved into the
// region; the player goes along when he is aboard.
#include "world/craft_docking.h"

#include <cstdio>
#include <string>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "world/craft_actions.h"
#include "world/craft_records.h"
#include "world/craft_stores.h"
#include "world/imports.h"
#include "world/region.h"
#include "world/restart.h"
#include "world/world_services.h"

transit_imports transit_import;

namespace {

constexpr int launch_status_ready = 6;
constexpr int launch_status_deployed = 10;
constexpr int launch_fc_hull = 15;

void launch_radio_text(int channel, const char* text) {
    if (world_import.radio_message_post) world_import.radio_message_post(channel, text, nullptr, nullptr, 1000, 15, 0);
}

void launch_contacts_rebuild() {
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
}

// Whether the object flies through a hyperspace anomaly.
bool launch_in_hyperspace(const dynamic& object) { return bool(object.transit); }

// The launch offset of a slot in the launcher's frame and the facing it
// takes (a world direction unless `local_facing`).
struct launch_offset {
    vec3d offset;
    vec3d facing;
    bool local_facing = false;
};

launch_offset launch_offset_of(int slot, const dynamic& launcher, const dynamic& craft) {
    if (slot >= 1 && slot <= 32) {
        static constexpr vec3d by_lane[4] = {{-1280, 640, 0}, {-1280, -640, 0}, {-1280, 0, 640}, {-1280, 0, -640}};
        return {by_lane[(slot - 1) % 4], {1000, 0, 0}, false};
    }
    if (slot >= 33 && slot <= 48) return {{-double(launcher.radius) - 2.0 * craft.radius, 0, 0}, {-1000, 0, 0}, true};
    if (slot == 66) return {{0, -double(launcher.radius), 0}, {1000, 0, 0}, true};
    return {{0, 0, 0}, {1000, 0, 0}, false};
}

vec3d launch_local_to_world(const dynamic& launcher, const vec3d& v) {
    return vec3d_add(vec3d_add(vec3d_scale(launcher.transform.axis(0), v.x), vec3d_scale(launcher.transform.axis(1), v.y)),
                     vec3d_scale(launcher.transform.axis(2), v.z));
}

// The crew values of a fighter: the pilot's and co-pilot's health and the
// skill byte from their ratings (the player flying counts as a fixed bonus).
void launch_fighter_crew(craft_record& craft, int fc) {
    const int pilot_index = gamer->fc_pilot_aboard(fc);
    const int copilot_index = gamer->fc_copilot_aboard(fc);
    const PERSON_CLASS* pilot = pilot_index == 255 ? nullptr : gamer->pilot(pilot_index);
    const PERSON_CLASS* copilot = copilot_index == 255 ? nullptr : gamer->pilot(copilot_index);
    if (!pilot) {
        craft.pilot_life = 0;
        craft.copilot_life = 0;
        craft.skill = 0;
        return;
    }
    craft.pilot_life = pilot->health;
    craft.copilot_life = copilot ? copilot->health : 0;
    const int rating = pilot->skill + (copilot ? copilot->skill : 0);
    const int experience = std::min<int>(255, std::max<int>(0, pilot->experience_points));
    craft.skill = int8_t(pilot_index == 253 ? (rating * 4 + 281) / 181 : (experience + 181 + rating * 4) / 181);
}

// The gamer's readiness of a fighter or shuttle: null when it may go, else
// the refusal already told on the radio (possibly without a text).
bool launch_ready(craft_record& craft, int slot, dynamic& launcher) {
    if (!gamer) return false;
    char text[200];
    if (craft.kind_fighter && slot >= 1 && slot <= 16) {
        const int fc = slot - 1;
        if (craft.slot_state == slot_stolen || gamer->fc[fc].status == launch_status_deployed) return true;
        if (gamer->fc[fc].status != launch_status_ready) {
            std::snprintf(text, sizeof text, "FC-%d (%s) %s", fc + 1, fc_asset_name(fc),
                          msgtree_lookup("TRANSIT_LAUNCH_NOT_READY"));
            launch_radio_text(5, text);
            return false;
        }
        if (!fc_available(fc)) return false;
        if (const char* refusal = gamer->launch_fc(fc)) {
            if (*refusal) launch_radio_text(5, refusal);
            return false;
        }
        return true;
    }
    if (craft.kind_support && slot >= 17 && slot <= 32) {
        const int sc = slot - 17;
        if (craft.slot_state == slot_stolen || gamer->sc[sc].status == launch_status_deployed) return true;
        if (gamer->sc[sc].status != launch_status_ready) {
            std::snprintf(text, sizeof text, "SC-%d %s", sc + 1, msgtree_lookup("TRANSIT_LAUNCH_NOT_READY"));
            launch_radio_text(5, text);
            return false;
        }
        if (const char* refusal = gamer->launch_sc(sc)) {
            if (*refusal) launch_radio_text(5, refusal);
            return false;
        }
        return true;
    }
    if (craft.kind_vehicle && slot >= 33 && slot <= 48) {
        const int oc = slot - 33;
        if (gamer->oc[oc].status == launch_status_deployed) return true;
        if (gamer->oc[oc].status != launch_status_ready) {
            std::snprintf(text, sizeof text, "OV-%d %s", oc + 1, msgtree_lookup("TRANSIT_LAUNCH_NOT_READY"));
            launch_radio_text(5, text);
            return false;
        }
        // It leaves the shuttle that carries it, put down at the region's place.
        const int sc = launcher.owner_slot - 17;
        if (launcher.is_player_shuttle() && gamer->sc[sc].oc == oc)
            gamer->put_down_oc(sc, region_planet_location_id(region_from_handle(launcher.region)));
        return true;
    }
    return true;
}

// The class a craft record takes, or -1 (refused).
int launch_class_of(const craft_record& craft, int slot, const region* to) {
    if (craft.kind_body) {
        // The on-foot body: a space-force marine's outfit in space; on a
        // surface the class of the asset named like the player's person model.
        const char* wanted = "MARINE_SFORCE";
        if (to && to->surface_kind != 0) {
            const AssetClass* asset = asset_class_by_name(person_model_name(0));
            if (!asset || !asset->class_name[0]) return -1;
            wanted = asset->class_name;
        }
        const class_entry* entry = class_lookup_by_name(wanted);
        return entry && entry->object_type > 0 ? entry->object_type : -1;
    }
    const char* name = craft.kind_fighter && slot <= 16    ? fc_asset_name(slot - 1)
                       : craft.kind_support && slot <= 32  ? sc_asset_name(slot - 17)
                       : craft.kind_vehicle && slot <= 48  ? oc_asset_name(slot - 33)
                                                           : nullptr;
    if (!name) return craft.kind_team ? 0 : -1;
    std::string wanted = name;
    if (size_t blank = wanted.find(' '); blank != std::string::npos) wanted[blank] = '_';
    const class_entry* entry = class_lookup_by_name(wanted.c_str());
    return entry && entry->object_type > 0 ? entry->object_type : -1;
}

// The armour and power store the gamer's record gives (the armour kept in
// 32 bits: a large hull must not wrap).
void launch_condition_from_record(craft_record& craft, int slot) {
    int condition = 100;
    int reserve = 0;
    if (craft.kind_fighter && slot <= 16) {
        const fc_record& r = gamer->fc[slot - 1];
        condition = r.components[launch_fc_hull].condition;
        reserve = r.reactor_charge;
    } else if (craft.kind_support && slot <= 32) {
        condition = gamer->sc[slot - 17].hull;
        reserve = gamer->sc[slot - 17].energy;
    } else if (craft.kind_vehicle && slot <= 48) {
        condition = gamer->oc[slot - 33].hull;
        reserve = gamer->oc[slot - 33].energy;
    } else {
        return;
    }
    craft.armour = muldiv_sat(condition, craft.armour_max, 100);
    craft.power_store = int32_t(std::min<int64_t>(int64_t(reserve) * 1000000, INT32_MAX));
}

int16_t launch_script_code(const craft_record& craft) {
    if (craft.kind_fighter) return 0x1004;
    if (craft.kind_support) return 0x1005;
    if (craft.kind_vehicle) return 0x1006;
    if (craft.kind_body) return 0x1002;
    return 0;
}

// Whether the player goes with the craft: his fighter, the shuttle he is
// aboard (or the vehicle it carries), his vehicle.
bool launch_takes_player(const craft_record& craft, int slot) {
    if (!gamer) return false;
    const PERSON_CLASS* self = gamer->person(0);
    const int where = self ? self->location_id : -1;
    if (craft.kind_fighter && slot <= 16) return gamer->find_fc_pilot(slot - 1) == 253;
    if (craft.kind_support && slot <= 32) {
        const int sc = slot - 17;
        const int oc = gamer->sc[sc].oc;
        return where == 75 + sc || (oc < 16 && where == 91 + oc);
    }
    if (craft.kind_vehicle && slot <= 48) return where == 91 + (slot - 33);
    return craft.kind_body;
}

// The on-foot body after its initialisation: the launcher's item manager
// (and the armour kept before) passes to it, it is the player's person with
// its inventory and fatigue, standing still.
void launch_body(craft_record& body, dynamic& launcher, const region* to, bool takes_manager, int32_t kept_armour) {
    player_crew_model_offset(&body);
    if (PERSON_CLASS* self = person_by_id(0)) {
        if (self->get_location() && gamer) {
            self->duty = duty_code::away_at_site;
            self->mission = 0;
            const bool surface = to && to->surface_kind != 0;
            gamer->move_person(self, surface ? 107 : 108);
            self->site = int16_t(surface ? region_planet_location_id(to) : 0);
        }
    }
    if (takes_manager) {
        body.items = launcher.items;
        launcher.items = {};
        body.armour = kept_armour;
        if (zrItemMgr* m = item_manager_of(body)) {
            m->owner = &body;
            if (zrModel* model = m->body_model()) body.model = model->handle();
        }
    }
    body.person_id = 0;
    fp_init_inventory(body, 0, 0, 0);
    order_stop(body);
}

// A craft the campaign marked stolen leaves under a side of its own and
// heads for its base; launched while the carrier is in hyperspace, it is lost.
void launch_stolen(craft_record& craft, craft_record& carrier) {
    transit_launch_craft(craft, carrier, nullptr);
    if (craft.slot_state != slot_stolen_away) return;
    craft.home = {};
    alliance_random_identity(craft.race, craft.caste, 17, 21);
    return_to_base(craft);
    if (launch_in_hyperspace(carrier)) craft.destroy(nullptr, false, "Launch in Hyperspace");
}

}  // namespace

void player_switch_craft(int slot) {
    craft_record* craft = craft_record_at(slot);
    if (!craft) return;
    if (gamer) {
        gamer->craft_group = craft->kind_body ? 4 : restart_slot_group(slot);
        gamer->craft_index = int16_t(craft->kind_body ? 0 : restart_slot_index(slot));
    }
    if (restart_import.set_view_mode) {
        const int mode = craft->kind_carrier ? 0 : craft->kind_fighter ? 6 : craft->kind_support ? 12
                         : craft->kind_vehicle ? 18 : 24;
        restart_import.set_view_mode(mode);
    }
    if (restart_import.set_player_craft) restart_import.set_player_craft(craft);
    launch_contacts_rebuild();
}

bool transit_launch_craft(craft_record& craft, dynamic& launcher, region* into) {
    // 1.-3. Nothing changes before every check has passed.
    if (craft.slot_state != slot_stolen && launch_in_hyperspace(launcher)) return false;
    region* to = into ? into : region_from_handle(launcher.region);
    if (!to) return false;
    const int slot = int(&craft - craft_records);
    const int type = launch_class_of(craft, slot, to);
    if (type < 0 || type >= objdef_count) return false;
    if (!launch_ready(craft, slot, launcher)) return false;
    const bool stolen = craft.slot_state == slot_stolen;
    craft.planet_location = craft_record_of(&launcher) ? craft_record_of(&launcher)->planet_location : platform::handle32{};
    const int32_t kept_armour = craft.armour;
    const bool takes_manager = craft.kind_body && launcher.items && !craft.items;
    craft.init(to, type, &launcher, false, true);
    if (craft.kind_body) launch_body(craft, launcher, to, takes_manager, kept_armour);
    if (gamer) {
        launch_condition_from_record(craft, slot);
        if (craft.kind_fighter && slot <= 16) launch_fighter_crew(craft, slot - 1);
    }
    // 4. A shield command holds 16 bits: a larger maximum is clamped, not cut.
    craft.shield_command = int16_t(std::min<int32_t>(int32_t{craft.shield_max}, 32767));
    craft.script_id_alt = launch_script_code(craft);
    craft.owner_slot = int16_t(slot);
    craft.maneuver = 2;
    craft.keep_target = 0;
    craft.velocity = launcher.velocity;
    craft.slot_state = stolen ? slot_stolen_away : slot_in_space;
    craft.event_bits = uint8_t(craft.event_bits & ~0x80);
    craft.engines_on = 1;
    // 5.
    const launch_offset where = launch_offset_of(slot, launcher, craft);
    const vec3d position = vec3d_add(launcher.position, launch_local_to_world(launcher, where.offset));
    const vec3d facing = where.local_facing ? launch_local_to_world(launcher, where.facing) : where.facing;
    craft.home_region = launcher.home_region;
    craft.flight_mode = 0;
    transit_object_to_region(&craft, position, vec3d_add(position, facing), nullptr, to);
    // 6.
    craft.target = launcher.target;
    craft.right_page = 1;
    craft.radar_filter = 0;
    craft.build_store_list();
    craft.reactor_on = 1;
    craft.engines_start();
    launch_contacts_rebuild();
    resume_waypoints(craft);
    // 7.
    if (launch_takes_player(craft, slot)) player_switch_craft(slot);
    // 8. A ground vehicle on a planet surface stands on the ground.
    if (to->surface_kind != 0 && (craft.kind_vehicle || craft.kind_body) && world_import.planet_surface_height) {
        float ground = 0;
        if (world_import.planet_surface_height(to, craft.position.x, craft.position.y, &ground)) {
            const double height = std::trunc(double(ground) + craft.model_bottom_offset());
            if (height >= 0) craft.set_position(vec3d{craft.position.x, craft.position.y, height});
        }
    }
    // 9.
    craft.condition = int16_t(craft.component_condition());
    craft.systems_condition = craft.condition;
    return true;
}

void launch_fighter(int fc) {
    craft_record* craft = craft_record_at(fc + 1);
    craft_record* carrier = craft_record_at(0);
    if (!craft || !carrier || fc < 0 || fc > 15) return;
    if (craft->slot_state == slot_stolen) {
        launch_stolen(*craft, *carrier);
        return;
    }
    if (craft->slot_state != slot_aboard || launch_in_hyperspace(*carrier) || !fc_available(fc)) return;
    if (!transit_launch_craft(*craft, *carrier, nullptr)) return;
    if (!craft->target) craft->order = 4;
    launch_contacts_rebuild();
}

void launch_support_craft(int sc) {
    craft_record* craft = craft_record_at(sc + 17);
    craft_record* carrier = craft_record_at(0);
    if (!craft || !carrier || sc < 0 || sc > 15) return;
    if (craft->slot_state == slot_stolen) {
        launch_stolen(*craft, *carrier);
        return;
    }
    if (!gamer || gamer->sc[sc].status != launch_status_ready || launch_in_hyperspace(*carrier) || !sc_available(sc))
        return;
    if (!transit_launch_craft(*craft, *carrier, nullptr)) return;
    launch_contacts_rebuild();
}
