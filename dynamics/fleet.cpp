// Fleet command checks and craft availability.
#include "dynamics/fleet.h"

#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "dynamics/orders.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

// Decides whether the player may command the fleet, which craft have crew, and which objects obey
// the player. A check run clears the refusal list, gathers a text for each failed condition and
// sets the state to 1 only if none was gathered; takes_player_orders then reads that state. Craft
// availability is separate: it is recounted from the personnel records into one table, which the
// small accessors read by craft kind. Both results stay as they are until their update function
// runs again.
int32_t fleet_cc_state = 0;
const char* fleet_cc_refusals[fleet_cc_refusal_limit] = {};
int fleet_cc_refusal_count = 0;
uint8_t fleet_command_switch = 0;
int32_t craft_availability[craft_availability_slots] = {};

namespace {

constexpr int comms_officer_slot = 3;
constexpr int tactical_officer_slot = 8;

// Once the list is full further texts are dropped, but the count stays above zero, so command is
// still refused.
void refuse(const char* key) {
    if (fleet_cc_refusal_count < fleet_cc_refusal_limit) fleet_cc_refusals[fleet_cc_refusal_count++] = msgtree_lookup(key);
}

bool on_station(int slot) {
    const PERSON_CLASS* p = gamer->person(slot);
    return p && p->duty == duty_code::on_station;
}

// A missing component counts as unfit; condition 90 passes and 89 fails.
bool component_fit(int index) {
    const component_record* c = gamer->component(index);
    return c && c->condition >= 90;
}

// Adds at most one refusal per officer: the station is looked at only when the officer is aboard.
void officer_checks(int slot, const char* missing, const char* off_station) {
    if (!gamer->is_aboard(slot)) refuse(missing);
    else if (!on_station(slot)) refuse(off_station);
}

// The walk reads d->next after return_to_base, so that call must leave the object linked in its
// region's list.
void send_fleet_home() {
    for_each_loaded_region([](region& r) {
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next))
            if (d->event_bits & event_fleet_member) return_to_base(*d);
    });
}

// The craft slot of a location id aboard a craft (59-106), else 0; a fighter
// slot counts only for a pilot or the player.
int craft_slot_of(int code, int first, bool flies_fighters) {
    if (code < first || code > first + 47) return 0;
    const int slot = code - first + 1;
    return slot <= 16 && !flies_fighters ? 0 : slot;
}

}  // namespace

// The old state is saved before the reset so that the end can tell a change from a repeat. A
// nonzero fleet_command_switch skips every condition and so grants command.
void fleet_cc_check() {
    for (const char*& text : fleet_cc_refusals) text = nullptr;
    fleet_cc_refusal_count = 0;
    const int32_t previous = fleet_cc_state;
    fleet_cc_state = 0;
    if (!gamer) return;
    if (!fleet_command_switch) {
        const dynamic* craft = dynamics_player_craft();
        // This exit leaves the state at 0 and skips the recall, contact rebuild and radio message
        // below.
        if (craft && craft->owner_slot != 0 && gamer->career != 0) {
            refuse("SYS_FLEETC&C_NEED_RANK");
            return;
        }
        // These two refusals must stay ahead of the others, because the recall tests the count at
        // this point. Moved lower, an officer off station or a worn component would also send the
        // fleet home.
        if (gamer->rank <= 1) refuse("SYS_FLEETC&C_NEED_RANK");
        const craft_record* carrier = craft_record_at(0);
        if (gamer->status == 1 && carrier && carrier->fleet_command != 0) refuse("SYS_FLEETC&C_CMA");
        // Command lost for rank or court-martial: the fleet goes home.
        if (fleet_cc_refusal_count > 0 && previous == 1) send_fleet_home();
        if (!on_station(0)) refuse("SYS_FLEETC&C_AE_OFFSTATION");
        officer_checks(comms_officer_slot, "SYS_FLEETC&C_NEED_CMO", "SYS_FLEETC&C_CMO_OFFSTATION");
        // Without a player craft the caste is 0, which is not in the exempt list, so the tactical
        // officer is required.
        const int caste = craft ? craft->caste : 0;
        const bool needs_tactical = !(caste == 1 || caste == 3 || caste == 5 || caste == 9 || caste == 11 ||
                                      caste == 13 || caste == 15);
        if (needs_tactical) officer_checks(tactical_officer_slot, "SYS_FLEETC&C_NEED_TO", "SYS_FLEETC&C_TO_OFFSTATION");
        if (!component_fit(3)) refuse("SYS_FLEETC&C_NEED_COMPUTER");
        if (!component_fit(4)) refuse("SYS_FLEETC&C_NEED_COMMLINK");
        if (!component_fit(12)) refuse("SYS_FLEETC&C_NEED_TACTICAL");
        if (!component_fit(2)) refuse("SYS_FLEETC&C_NEED_NAVITRON");
        if (gamer->system_power(4) <= 0) refuse("SYS_FLEETC&C_TACT_NEED_POWER");
        if (gamer->system_power(6) <= 0) refuse("SYS_FLEETC&C_NAV_NEED_POWER");
    }
    if (fleet_cc_refusal_count == 0) fleet_cc_state = 1;
    // Stops repeated checks with the same outcome from rebuilding the contacts and posting the
    // message again.
    if (fleet_cc_state == previous) return;
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
    if (world_import.radio_message_post)
        world_import.radio_message_post(0, msgtree_lookup(fleet_cc_state ? "SYS_FLEETC&C_ON" : "SYS_FLEETC&C_OFF"),
                                        "BEEP12.WAV", nullptr, 1000, 15, 0);
}

// Counting comes first and the two clearing passes after it, since a later count would make a
// cleared craft available again. Without a gamer the whole table stays zero.
void update_craft_availability() {
    for (int32_t& count : craft_availability) count = 0;
    if (!gamer) return;
    for (int slot = 0; slot < personnel_slot_count; ++slot) {
        const PERSON_CLASS* p = gamer->person(slot);
        if (!p || p->health <= 0) continue;
        const bool flies_fighters = slot == 0 || person_icon_code(slot) == 0x1008;
        // Someone counts for a craft when location and duty give the same slot: location 75 gives
        // 75 - 59 + 1 = 17 and duty 761 gives 761 - 745 + 1 = 17. When neither names a usable
        // craft both are 0, and the person is counted in entry 0, which is no craft.
        const int assigned = craft_slot_of(p->location_id, 59, flies_fighters);
        const int post = craft_slot_of(p->duty, 745, flies_fighters);
        if (assigned == post) ++craft_availability[assigned];
    }
    // One living person from these slots aboard a craft zeroes its count, however many crew it
    // has.
    for (int slot = 197; slot <= 236; ++slot) {
        const PERSON_CLASS* p = gamer->person(slot);
        if (p && p->health > 0 && p->location_id >= 59 && p->location_id <= 106) craft_availability[p->location_id - 58] = 0;
    }
    // Only the first four records of each kind are judged by their state.
    for (int i = 0; i < 4; ++i) {
        // The three kinds start at entries 1, 17 and 33, so sc[2] not being ready clears entry 19.
        if (gamer->fc[i].status != craft_ready) craft_availability[1 + i] = 0;
        if (gamer->sc[i].status != craft_ready) craft_availability[17 + i] = 0;
        if (gamer->oc[i].status != craft_ready) craft_availability[33 + i] = 0;
    }
}

// Takes the table index itself, while the three below take a zero-based number within one kind, so
// fc_available(0) reads entry 1.
bool fc_available_raw(int slot) {
    return slot >= 0 && slot < craft_availability_slots && craft_availability[slot] != 0;
}
int32_t fc_available(int n) { return n >= 0 && n < 16 ? craft_availability[n + 1] : 0; }
int32_t sc_available(int n) { return n >= 0 && n < 16 ? craft_availability[17 + n] : 0; }
int32_t oc_available(int n) { return n >= 0 && n < 16 ? craft_availability[33 + n] : 0; }

bool dynamic::takes_player_orders() const {
    if (!is_full()) return false;
    if (multiplayer_program && dedicated_server) return !(flags & object_remote);
    const dynamic* controlled = dynamics_player_craft();
    // These objects obey whatever the fleet command state. The null test on controlled matters:
    // without it, an object with no leader would match a missing player craft.
    if (is_player_craft() || is_player_probe() || (controlled && dynamic_resolve(leader) == controlled)) return true;
    // A mission script may keep its object out of the player's hands; the
    // debug log lifts that.
    if (script && !takes_orders && !program_log) return false;
    // The check grants command of the player's own side; no level above it
    // is given.
    const int level = fleet_cc_state;
    if (level == 0) return false;
    const bool own_side = gamer && race == gamer->race && caste == gamer->caste;
    if (level != 2 && !own_side) return false;
    const ::objdef* def = definition();
    const int type = def ? def->class_type : -1;
    // An object without a definition has type -1, which falls in none of the ranges and is
    // refused.
    return type == 5 || (type >= 7 && type <= 9) || (type >= 17 && type <= 26) || (type >= 32 && type <= 37);
}
