// The object side of docking and capture: `dynamic::dock` once the approach
// has brought a craft to its station, the shuttle's towing test, capture by
// another side, and the counts of the items an object holds wherever they
// are kept (crew record, the player's stores, a small craft's hold, an AI
// person's table, the object's own cargo pairs).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/craft_docking.h"
#include "world/craft_records.h"
#include "world/imports.h"
#include "world/objects.h"
#include "world/region.h"
#include "world/restart.h"
#include "world/script_events.h"
#include "world/script_targets.h"

namespace {

constexpr int od_bay_in_service = 3;
constexpr int od_bay_lost = 4;
constexpr int od_resupply_event = 4;

// With no `runs_game` import installed, this program counts as the one that runs the game.
bool od_runs_game() { return !restart_import.runs_game || restart_import.runs_game(); }

void od_radio(int channel, const char* text, const char* voice1, const char* voice2, int ms) {
    if (world_import.radio_message_post) world_import.radio_message_post(channel, text, voice1, voice2, ms, 15, 0);
}

// Views the bay block as entries and trusts the smaller of `bay_capacity` and what the block
// really holds, so a capacity larger than the block can't lead a loop past its end. A capacity of
// zero or less gives an empty span.
std::span<bay_entry> od_bays(dynamic& d) {
    const std::span<uint8_t> bytes = block_bytes(d.bay_craft);
    if (d.bay_capacity <= 0) return {};
    const size_t n = std::min<size_t>(size_t(d.bay_capacity), bytes.size() / sizeof(bay_entry));
    return {reinterpret_cast<bay_entry*>(bytes.data()), n};
}

// Clears every handle equal to `h` in an array of records of `stride`
// bytes whose handle lies at `offset`.
void od_clear_in_block(platform::handle32 block, size_t stride, size_t offset, platform::handle32 h) {
    std::span<uint8_t> bytes = block_bytes(block);
    // The bound covers the whole handle, so a cut-off last record is skipped. The handle is copied
    // out with memcpy because `offset` and `stride` promise no alignment.
    for (size_t at = offset; at + sizeof(platform::handle32) <= bytes.size(); at += stride) {
        platform::handle32 value;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        if (value == h) std::memset(bytes.data() + at, 0, sizeof value);
    }
}

void od_clear_all_in_block(platform::handle32 block, size_t stride, size_t offset) {
    std::span<uint8_t> bytes = block_bytes(block);
    for (size_t at = offset; at + sizeof(platform::handle32) <= bytes.size(); at += stride)
        std::memset(bytes.data() + at, 0, sizeof(platform::handle32));
}

// Frees the links of d's relation list that name `h`.
void od_drop_relations_to(dynamic& d, platform::handle32 h) {
    // `link` points at the handle that leads to the current node, first the list head and later a
    // node's `next`, so the head is unlinked like any other node. After a removal `link` stays
    // put, which lets two matching nodes in a row both go.
    platform::handle32* link = &d.relations;
    while (relation_node* node = relation_from_handle(*link)) {
        if (node->object == h) {
            // `next` has to be read before the free, since it lives inside the node being
            // released.
            const platform::handle32 next = node->next;
            block_free(*link);
            *link = next;
        } else {
            link = &node->next;
        }
    }
}

void od_clear(platform::handle32& reference, platform::handle32 h) {
    if (reference == h) reference = {};
}

// The crew person a dynamic stands for, or null.
PERSON_CLASS* od_crew_person(const dynamic& d) {
    return d.person_id >= 0 && d.person_id <= 236 ? person_by_id(d.person_id) : nullptr;
}

// The table is indexed by item number, one 16-bit count each. Its length comes from the block, so
// callers must check an item against `size()` first.
std::span<int16_t> od_inventory(const dynamic& d) {
    const std::span<uint8_t> bytes = block_bytes(d.inventory);
    return {reinterpret_cast<int16_t*>(bytes.data()), bytes.size() / sizeof(int16_t)};
}

// One kind of cargo and how much of it. The block is read directly as an array of these, so size
// and field order must stay as they are.
struct od_cargo_pair {
    int16_t item;
    int16_t quantity;
};
std::span<od_cargo_pair> od_cargo(const dynamic& d) {
    const std::span<uint8_t> bytes = block_bytes(d.cargo);
    const size_t n = std::min<size_t>(d.cargo_kinds, bytes.size() / sizeof(od_cargo_pair));
    return {reinterpret_cast<od_cargo_pair*>(bytes.data()), n};
}

// Adds in int and clamps before narrowing, so a count neither wraps nor goes negative: 32760 + 100
// gives 32767, and 3 - 5 gives 0.
int16_t od_add_floor0(int16_t value, int change) { return int16_t(std::clamp(int(value) + change, 0, 32767)); }

}  // namespace

// Docks this object with `station`. The player's small craft leave early through the transit, and
// a person whose place aboard is taken is stopped. Everyone else runs the later steps in order:
// script event, towed object, home bay, restocking, delivery. At the end `owner_slot` and
// `dock_stay_ms` decide whether the object remains, vanishes or goes out of play for a time.
void dynamic::dock(dynamic& station) {
    // 1.
    log_printf("%s attempting dock with %s\n", display_name(false), station.display_name(false));
    if (life != life_active) {
        log_printf("dock rejected because %s is not operational \n", display_name(false));
        return;
    }
    // 2. The player's small craft go into their bays through the transit.
    if ((owner_slot >= 1 && owner_slot <= 16) || (owner_slot >= 33 && owner_slot <= 48) ||
        (owner_slot >= 17 && owner_slot <= 32)) {
        // The shuttle's tow test comes before its effects are released, so a refused shuttle keeps
        // them.
        if (owner_slot >= 17 && owner_slot <= 32 && !shuttle_may_dock(station)) return;
        release_model_effects();
        transit_dock_into(station, *this);
        return;
    }
    // 3. A crew person boards the player's shuttle or ground vehicle.
    if (person_id >= 0 && person_id <= 236 && gamer) {
        // The host's slot picks the crew location and duty. Slot 20 gives `sc` 3, location 78 and
        // duty 845; slot 33 gives `oc` 0, location 91 and duty 883. A host outside 17 to 48 moves
        // nobody, and the docking simply goes on.
        const int host = station.owner_slot;
        PERSON_CLASS* person = person_by_id(person_id);
        if (host >= 17 && host <= 32) {
            const int sc = host - 17;
            // 255 is the answer that lets the person board. With any other, the person is told to
            // stop and nothing below happens, the script event included.
            if (gamer->find_sc_crew(sc, 19) != 255) {
                order_stop(*this);
                return;
            }
            if (person) {
                gamer->move_person(person, 75 + sc);
                person->set_duty(842 + sc);
            }
        } else if (host >= 33 && host <= 48) {
            const int oc = host - 33;
            if (gamer->find_oc_crew(oc, 3) != 255) {
                order_stop(*this);
                return;
            }
            if (person) {
                gamer->move_person(person, 91 + oc);
                person->set_duty(883 + oc);
            }
        }
    }
    // 4.
    script_on_docked(this, region_location_id(region_from_handle(station.region), &station));
    // 5. What it tows docks first.
    if (dynamic* towed = dynamic_resolve(tow_target); towed && towed != &station) towed->dock(station);
    // The tow links may be cleared only now, because the step above finds the towed object through
    // `tow_target`. That object's own `dock` does the same for whatever it tows.
    tow_target = {};
    towed_by = {};
    // 6. The home bay's service time.
    bool bay_found = false;
    dynamic* base = dynamic_resolve(home);
    if (base && (base->flags & object_is_dynamic)) {
        const std::span<bay_entry> bays = od_bays(*base);
        // Bays hold handles, so the craft is looked up by its own handle, not by its address.
        const platform::handle32 self = head_handle(this);
        for (size_t i = 0; i < bays.size(); ++i) {
            if (bays[i].craft != self) continue;
            const ::objdef* def = definition();
            const int service = def ? def->turnaround : 0;
            // The wait grows with damage, as service * (120 - condition) / 120000. A turnaround of
            // 60000 gives 10 minutes at condition 100 and 60 at condition 0. Without a definition
            // the service is 0.
            const int minutes = muldiv_sat(service, 120 - condition, 120000);
            // The bay lets go of the craft and keeps just a ready time and a state, so later
            // lookups by this handle no longer find it here.
            bays[i].craft = {};
            bays[i].ready_time = minute_counter + minutes;
            bays[i].state = od_bay_in_service;
            log_printf("%s fighter %d docked (ready in %d minutes)\n", base->display_name(false), int(i), minutes);
            // Finding its bay also rules out the planet restock in step 7.
            bay_found = true;
            break;
        }
    }
    // 7. A warship or transport of the trading castes restocks its planet.
    const ::objdef* station_def = station.definition();
    const ::objdef* own_def = definition();
    const int own_type = own_def ? own_def->class_type : -1;
    static constexpr int trading_castes[] = {1, 2, 9, 13, 15, 18};
    // Restocking needs all of this: no home bay matched, this program runs the game and is no
    // network client, the station is of class 26, and the docking object has one of three classes
    // and a listed caste.
    if (!bay_found && od_runs_game() && !dynamics_network_client() && station_def && station_def->class_type == 26 &&
        (own_type == 21 || own_type == 23 || own_type == 24) &&
        std::find(std::begin(trading_castes), std::end(trading_castes), int(caste)) != std::end(trading_castes)) {
        const char* name = station.display_name(false);
        int found = -1;
        // The planet is matched to its nav point by display name without case, and the first match
        // ends the search. A null name matches nothing and ends in the log line below.
        for (size_t i = 0; i < nav_points.size() && found < 0; ++i)
            if (name && platform::equal_nocase(nav_points[i].name.c_str(), name)) found = int(i);
        if (found >= 0) {
            markets::restock_base(found, gamer ? gamer->clock_minutes : 0);
            log_printf("%s resupplied by %s\n", name, display_name(false));
        } else {
            log_printf("Resupply failed to find planet for %s\n", name ? name : "");
        }
    }
    // 8. A pending delivery.
    if (order_value != 0) {
        // `order_value` is a set of bits. Any of 0x01, 0x08 and 0x20 posts the resupply event five
        // minutes ahead, while 0x10 hands over the cargo at once. A value of 0x18 does both.
        log_printf("resupply of %s in progress\n", station.display_name(false));
        if (order_value & 0x29)
            event_post(od_resupply_event, &station, minute_counter + 5, minute_event_queue, order_value, 0, order_value);
        if (order_value & 0x10) {
            // The scratch list gathers both cargoes and is written to the station. It is then
            // cleared and written to this object, which leaves it empty. Without that second clear
            // the goods would exist twice.
            cargo_scratch_clear();
            cargo_to_scratch(station);
            cargo_to_scratch(*this);
            cargo_from_scratch(station);
            station.bump_contents_revision();
            cargo_scratch_clear();
            cargo_from_scratch(*this);
            bump_contents_revision();
        }
        // Cleared so that the next docking doesn't deliver the same order again.
        order_value = 0;
    }
    // 9.
    if (owner_slot >= 0) {
        // An object with an owner slot stays in play after docking, and any stay left over from
        // before is dropped.
        dock_stay_ms = 0;
        return;
    }
    // With no stay set, docking is the end of the object.
    if (dock_stay_ms == 0) {
        vanish();
        return;
    }
    // A stay of -1 becomes the largest countdown, about 24.8 days in milliseconds. Any other value
    // is used as it is, so 60000 keeps the object away for a minute.
    rebuild_countdown = dock_stay_ms == -1 ? 0x7fffffff : dock_stay_ms;
    life = 127;
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
    // Unless something sets a new stay, the next docking takes the -1 branch above.
    dock_stay_ms = -1;
}

// Only a player shuttle docking with slot 0 can be refused, and only while it tows something whose
// own slot is below 1. Refusal posts a message and changes the shuttle's orders, so this is more
// than a plain test.
bool dynamic::shuttle_may_dock(dynamic& station) {
    if (!is_player_shuttle() || station.owner_slot != 0) return true;
    dynamic* towed = dynamic_resolve(tow_target);
    if (!towed || towed->owner_slot >= 1) return true;
    char text[200];
    // Shuttle slots start at 17, so slot 17 reads as SC-1.
    std::snprintf(text, sizeof text, "SC-%d Cannot dock while towing %s", owner_slot - 16, towed->display_name(false));
    od_radio(0, text, "BEEP01.WAV", "BEEP02.WAV", 1000);
    // If the towed object is the station itself the shuttle just stops; otherwise it takes the
    // station as its leader.
    if (towed == &station) order_stop(*this);
    else set_leader(*this, &station);
    return false;
}

// Asks whether this object, with a working tow link, may take `towed` to `destination`. The prize
// must be active, belong to no owner slot and not be of class 4; a missing definition doesn't bar
// it. The destination must not be an enemy of the tug.
bool dynamic::can_capture(const dynamic* towed, const dynamic* destination) const {
    if (!towed || !destination || towed == destination || !has_tow_link()) return false;
    if (!(towed->flags & object_is_dynamic) || !(destination->flags & object_is_dynamic)) return false;
    const ::objdef* def = towed->definition();
    if ((def && def->class_type == 4) || towed->owner_slot >= 0 || towed->life != life_active) return false;
    return !is_enemy(destination, false);
}

// Hands the object to the capturer's side. The order matters: steps 1 and 2 compare hostility
// under the old race and caste, so these may change only in step 3.
void dynamic::capture(dynamic& capturer) {
    const platform::handle32 self = head_handle(this);
    // 1. Its launched craft lose their home and flee.
    if (is_enemy(&capturer, false) || capturer.is_enemy(this, false)) {
        for (bay_entry& bay : od_bays(*this)) {
            dynamic* craft = dynamic_resolve(bay.craft);
            if (!craft) continue;
            craft->home = {};
            bay.state = od_bay_lost;
            // The bay is out of use for 1800 minutes, which is 30 hours. Bays whose craft doesn't
            // resolve are passed over and keep their state.
            bay.ready_time = minute_counter + 1800;
            if (craft->order != 3) flee(*craft);
            bay.craft = {};
        }
    }
    // 2. Every other object of the loaded regions.
    for_each_loaded_region([&](::region& r) {
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) {
            if (d == this) continue;
            // Both answers are taken before this object's relations are dropped from `d`. Together
            // they show whether the capture turns an enemy into a friend, a friend into an enemy,
            // or changes nothing.
            const bool was_hostile = d->is_enemy(this, false);
            const bool hostile_to_capturer = d->is_enemy(&capturer, false);
            od_drop_relations_to(*d, self);
            od_clear_in_block(d->tracked, sizeof(platform::handle32), 0, self);
            // A former enemy that is now no enemy stops being a goal. If `d` is hostile to both
            // sides, its goal stays.
            if (was_hostile && !hostile_to_capturer) od_clear(d->goal, self);
            // A current target is dropped whatever the sides are; `d` has to choose it again.
            if (d->target == self) set_target(*d, nullptr);
            // A friend has become an enemy, so `d` may no longer use it as home, escort, dock, tow
            // partner or leader. Where `d` was a friend of both sides, these links survive.
            if (!was_hostile && hostile_to_capturer) {
                for (platform::handle32* ref : {&d->home, &d->escorted, &d->dock_station, &d->tow_target, &d->towed_by,
                                                &d->tow_destination})
                    od_clear(*ref, self);
                if (d->leader == self) {
                    d->leader = {};
                    d->order = 4;
                }
            }
            od_clear_in_block(d->turrets, turret_entry_bytes, turret_target_offset, self);
            od_clear_in_block(d->tubes, sizeof(tube_entry), offsetof(tube_entry, value_8), self);
        }
    });
    // 3. The craft itself.
    race = capturer.race;
    caste = capturer.caste;
    tow_target = {};
    surrendered = 0;
    // Bits 0x01 and 0x02 survive, 0x40 is set and the rest are cleared: 0x9D becomes 0x41.
    state_bits = uint8_t((state_bits & ~(0x04 | 0x08 | 0x10 | 0x20 | 0x80)) | 0x40);
    systems_condition = 100;
    // Its own relations, tracked objects and turret and tube targets date from its former side, so
    // they go as well.
    free_relations();
    od_clear_all_in_block(tracked, sizeof(platform::handle32), 0);
    od_clear_all_in_block(turrets, turret_entry_bytes, turret_target_offset);
    od_clear_all_in_block(tubes, sizeof(tube_entry), offsetof(tube_entry, value_8));
    hit_timer_ms = 600000;
    // 4. The news.
    char text[240];
    std::snprintf(text, sizeof text, "%s %s", display_name(true), msgtree_lookup("CAPTURED"));
    od_radio(0, text, "BEEP12.WAV", "BEEP12.WAV", 1500);
    char report[320];
    std::snprintf(report, sizeof report, "%s %s %s (%s/%s)", display_name(true), msgtree_lookup("CAPTURED_BY"),
                  capturer.display_name(true), race_name(capturer.race), caste_name(capturer.caste));
    probe_announce_in_region(region_from_handle(region), report);
}

// Looks in one store only, the first that fits: crew record, player slot, person's table, then
// cargo pairs. Slots 1 to 16 hold no items and answer 0. Slot 35 reads `oc[2]`. Without `gamer` a
// slotted object falls through to its own table or cargo.
int dynamic::item_count(int item) {
    if (item < 0 || item >= cargo_item_types) return 0;
    if (PERSON_CLASS* person = od_crew_person(*this)) return person->items[item];
    if (owner_slot >= 0 && owner_slot <= 48 && gamer) {
        if (owner_slot == 0) return gamer->get_item_count(item);
        if (owner_slot <= 16) return 0;
        if (owner_slot <= 32) return gamer->sc[owner_slot - 17].cargo[item];
        return gamer->oc[owner_slot - 33].cargo[item];
    }
    if (is_person() && inventory) {
        const std::span<int16_t> counts = od_inventory(*this);
        return size_t(item) < counts.size() ? counts[size_t(item)] : 0;
    }
    // The first pair with this item gives the answer; further pairs of the same item aren't added
    // up.
    for (const od_cargo_pair& pair : od_cargo(*this))
        if (pair.item == item) return pair.quantity;
    return 0;
}

// Adds `change` to the count, so a negative value uses items up. The store is picked in the same
// order as in `item_count`. Where the count is adjusted here it stops at 0: -3 on a count of 2
// leaves 0.
void dynamic::use_items(int item, int change) {
    if (change == 0 || item < 0 || item >= cargo_item_types) return;
    if (PERSON_CLASS* person = od_crew_person(*this)) {
        person->items[item] = od_add_floor0(person->items[item], change);
        return;
    }
    if (owner_slot >= 0 && owner_slot <= 48 && gamer) {
        if (owner_slot == 0) gamer->change_item_count(item, change);
        else if (owner_slot >= 17 && owner_slot <= 32)
            gamer->sc[owner_slot - 17].cargo[item] = od_add_floor0(gamer->sc[owner_slot - 17].cargo[item], change);
        else if (owner_slot >= 33)
            gamer->oc[owner_slot - 33].cargo[item] = od_add_floor0(gamer->oc[owner_slot - 33].cargo[item], change);
        return;
    }
    if (is_person() && inventory) {
        const std::span<int16_t> counts = od_inventory(*this);
        if (size_t(item) < counts.size()) counts[size_t(item)] = od_add_floor0(counts[size_t(item)], change);
        return;
    }
    const std::span<od_cargo_pair> pairs = od_cargo(*this);
    if (!pairs.empty() && pairs[0].item == item) pairs[0].quantity = od_add_floor0(pairs[0].quantity, change);
}

// Posts a request for orders in the name of an object with an owner slot; others stay silent. The
// names count from 1, so slot 33 is OC1 although its record is `oc[0]`. Slot 0 and slots above 48
// use the display name.
void ask_for_orders(dynamic& object) {
    const int slot = object.owner_slot;
    if (slot < 0) return;
    char designation[64];
    if (slot >= 1 && slot <= 16) std::snprintf(designation, sizeof designation, "FC%d", slot);
    else if (slot >= 17 && slot <= 32) std::snprintf(designation, sizeof designation, "SC%d", slot - 16);
    else if (slot >= 33 && slot <= 48) std::snprintf(designation, sizeof designation, "OC%d", slot - 32);
    else std::snprintf(designation, sizeof designation, "%s", object.display_name(false));
    char text[200];
    std::snprintf(text, sizeof text, "%s %s", designation, msgtree_lookup("DYN_TAC_ORDERS?"));
    od_radio(0, text, nullptr, nullptr, 1000);
}
