// Destruction, explosion and vanish of objects, with what they settle: the
// kill's credit, the blast, the score, the losses of the player's side, pods
// and bail-out, the bays of the home platform and the wingman.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/cloak.h"
#include "dynamics/damage.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "dynamics/object_setup.h"
#include "dynamics/orders.h"
#include "dynamics/scoring.h"
#include "dynamics/weapons.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"
#include "dynamics/lists_epoch.h"

namespace {

// Takes an object out of play, by a kill or by a silent vanish, and settles what depended on it. A
// kill enters through object_destroy, which marks the terrain tag, credits the killer and hands
// full dynamics to explode. That plays the effects and the blast, scores the kill, runs the
// scripts and launches pods, and only then settles the player's slot and the bays, because a
// bail-out needs the launched pod. A blast calls damage on its neighbours, so one kill can lead to
// others before it has finished. vanish shares the tag marking but gives no credit, blast or pods.
constexpr uint32_t class_weapon = 0x4000;

// The break-up speed of the model by class type; types not listed keep the
// model's own.
struct breakup_row {
    int16_t type;
    float speed;
};
constexpr breakup_row breakup_speeds[] = {
    {26, 0.1f}, {25, 0.1f}, {2, 0.2f},  {3, 0.2f},  {24, 0.2f},  {23, 0.3f},  {21, 0.2f},
    {18, 0.5f}, {11, 0.3f}, {14, 0.5f}, {27, 0.5f}, {28, 0.5f},  {17, 0.2f},  {32, 0.3f},
    {33, 0.5f}, {15, 0.5f}, {19, 0.65f}, {22, 0.65f}, {20, 0.65f},
};

// An unlisted type, or the -1 passed when there is no definition, yields 0, which model_breakup
// takes as the model's own speed.
float breakup_speed(int type) {
    for (const breakup_row& row : breakup_speeds)
        if (row.type == type) return row.speed;
    return 0.0f;
}

std::string destroy_text(const char* key) {
    const char* t = msgtree_lookup(key);
    return t ? t : key;
}

// The object's terrain tag marks it destroyed. A class that leaves no wreck
// to be rebuilt is gone for good at once, as the purge would mark it once
// the explosion ends: a save taken while it still explodes must not have
// the surface placement make it again after the load. A class with a wreck
// life stays in its region's list as the wreck the purge keeps and the
// update rebuilds, so its tag goes on naming it: the placement, and the
// save game's link after a load, find that wreck instead of making a
// second object beside it.
void mark_keyed_record_destroyed(object_core& object) {
    if (ti_tag* tag = ti_tag_from_handle(object.keyed_record)) {
        tag->flags = (tag->flags | ti_tag_forgotten) & ~ti_tag_unsaved;
        const dynamic* d = object.as_dynamic();
        // Statics and objects without a definition have no wreck life to read, so they fall
        // through to the gone branch.
        const objdef* def = d ? d->definition() : nullptr;
        if (def && def->wreck_minutes != 0) return;
        tag->flags |= ti_tag_gone;
        tag->object = {};
    }
}

int minute_counter() { return game_clock_minutes(); }

bool dedicated_server_running() { return multiplayer_program && dedicated_server; }

// The cargo pairs {item, quantity} of an object.
std::span<int16_t> cargo_pairs(dynamic& d) {
    std::span<uint8_t> bytes = block_bytes(d.cargo);
    // The count is the smaller of cargo_kinds and what the block holds at 4 bytes a pair. Three
    // kinds in a 12-byte block give a span of 6 values; an empty block gives an empty span.
    const size_t pairs = std::min<size_t>(d.cargo_kinds, bytes.size() / 4);
    return {reinterpret_cast<int16_t*>(bytes.data()), pairs * 2};
}

// The victim's cargo goes into the pod, all but the items 445..461, which
// stay behind with nothing else; the pod never expires.
void transfer_cargo_to_pod(dynamic& victim, dynamic& pod) {
    // Summing by item number merges duplicate entries and makes the pod's list come out in
    // ascending item order.
    int32_t scratch[item_row_count] = {};
    std::span<int16_t> pairs = cargo_pairs(victim);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        int16_t item, quantity;
        std::memcpy(&item, &pairs[i], sizeof item);
        std::memcpy(&quantity, &pairs[i + 1], sizeof quantity);
        if (item >= 0 && item < item_row_count) scratch[item] += quantity;
    }
    for (int item = 445; item < item_row_count; ++item) scratch[item] = 0;
    int kinds = 0;
    for (int32_t count : scratch) kinds += count > 0 ? 1 : 0;
    // cargo_kinds is a single byte, so kinds past 255 are dropped.
    kinds = std::min(kinds, 255);
    // Whatever cargo the pod was launched with is released before its handle is overwritten.
    block_free(pod.cargo);
    pod.cargo_kinds = 0;
    if (kinds > 0) {
        pod.cargo = block_alloc(size_t(kinds) * 4, "Dyn_gen", 0);
        std::span<uint8_t> out = block_bytes(pod.cargo);
        int at = 0;
        for (int item = 0; item < item_row_count && at < kinds; ++item) {
            if (scratch[item] <= 0) continue;
            // Merged stacks can exceed the 16-bit field: two of 20000 sum to 40000 and are stored
            // as 32767.
            const int16_t pair[2] = {int16_t(item), int16_t(std::min(scratch[item], 32767))};
            std::memcpy(out.data() + at * 4, pair, sizeof pair);
            ++at;
        }
        pod.cargo_kinds = uint8_t(kinds);
    }
    // The victim's block goes as a whole, so the items from 445 up, which were not copied to the
    // pod, end here too.
    block_free(victim.cargo);
    victim.cargo_kinds = 0;
    if (multiplayer_program) victim.bump_contents_revision();
    pod.lifetime = 0;
}

dynamic* launch_pod(dynamic& victim, int kind, int index, const char* model) {
    return damage_import.launch_pod ? damage_import.launch_pod(victim, kind, index, model) : nullptr;
}

void stop(dynamic& object) {
    object.velocity = {};
    object.speed = 0;
}

void lost_in_command_state(void (*operation)(int), int index) {
    if (operation) operation(index);
}

void view_follows(dynamic& object) {
    if (damage_import.set_view_target) damage_import.set_view_target(&object);
}

// The blast of a grenade, heavy warhead or mine on every other active
// object of its region.
void blast(dynamic& victim, const objdef& def) {
    const int32_t range = def.weapon_range;
    const int32_t strength = def.blast_strength;
    if (range == 0 || strength <= 0) return;
    // Up to this radius the full strength applies, beyond it strength / distance squared. With
    // range 100 and strength 400 it is 100 / 20 = 5: at distance 5 the hit is 400, at 10 it is 400
    // / 100 = 4, and past 20 it falls below 1 and is dropped.
    const double inner = double(range) / std::sqrt(double(strength));
    region* r = region_from_handle(victim.region);
    if (!r) return;
    // The hits are attributed to the victim's home as the launcher, not to whoever destroyed the
    // victim.
    object_core* launcher = static_cast<object_core*>(head_resolve(victim.home));
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
        if (d == &victim || d->life != life_active) continue;
        const double dx = d->position.x - victim.position.x;
        const double dy = d->position.y - victim.position.y;
        const double dz = d->position.z - victim.position.z;
        const double squared = dx * dx + dy * dy + dz * dz;
        const double distance = std::sqrt(squared);
        if (distance > range) continue;
        double amount = strength;
        if (distance > inner) {
            amount = strength / squared;
            const objdef* target_def = d->definition();
            // Posture counts only for a person with items set, and only outside the inner radius.
            // A raw 80 becomes 40 in posture 1 and 10 in posture 2, and the cut-off below sees the
            // reduced value.
            if (target_def && target_def->is_person() && d->items) {
                if (d->posture == 1) amount /= 2;
                else if (d->posture == 2) amount /= 8;
            }
            if (amount < 1.0) continue;
        }
        if (!clear_line_to(victim, *d)) continue;
        // Below distance 1 the division can make the hit larger than strength, so the clamp keeps
        // the conversion to int32_t defined.
        d->damage(int32_t(std::min(amount, 2147483647.0)), launcher, "explosion", false, false);
    }
}

// The sounds and break-up of the explosion, and the blast.
void explosion_effects(dynamic& victim, const objdef* def) {
    zrModel* model = model_handles().resolve(victim.model);
    // The explosion effect and the break-up need both a group and a resolvable model; the change
    // of life, the sounds and the blast do not depend on it.
    const bool shown = victim.group && model;
    if (shown && def && !(victim.state == 14 && (def->weapon_kind == 4 || def->weapon_kind == 10)))
    {
        ++effect_calls.explosions;
        effect_calls.last_explosion = def->explosion_file();
        play_explosion(victim, def->explosion_file());
    }
    if (dynamics_import.release_model_effects) dynamics_import.release_model_effects(&victim);
    // Must be set before the blast runs: a neighbour blown up by it may blast back, and both blast
    // and object_destroy skip what is no longer life_active.
    victim.life = life_destroyed;
    // A person stops here, with no break-up, sound or blast.
    if (def && def->is_person()) {
        victim.cruise_speed = 0;
        victim.walk_speed = 0;
        victim.velocity = {};
        return;
    }
    const region* r = region_from_handle(victim.region);
    if (shown) {
        float gravity = 0.0f;
        if (region_is_surface(r)) gravity = (r->surface_kind & 0x02) ? 9.8f : 1.6f;  // planets and bodies, not moons
        if (def && def->leaves_ship_wreck()) victim.start_wreck_fire();
        if (damage_import.model_breakup) damage_import.model_breakup(model, breakup_speed(def ? def->class_type : -1), gravity);
    }
    if (!def) return;
    const bool grenade = is_grenade_type(def->class_type);
    const bool heavy = (def->class_flags & class_weapon) && def->weapon_kind == 11;
    if (heavy) sound_play("EXPLODE_PLANET6.WAV", nullptr, &victim, 0.0f, 1.0f, 0);
    else if (grenade) {
        const int t = def->class_type;
        sound_play(t == 30 || t == 38 || t == 39 || t == 40 ? "FGRENADE_EXPLODE1.WAV" : "SGRENADE_EXPLODE2.WAV", nullptr,
                   &victim, 0.0f, 1.0f, 0);
    }
    // These classes leave before the generic sound is chosen. Grenades and heavy warheads have
    // played their own above; a class type 10 that is neither blasts without a sound from here.
    if (grenade || heavy || def->class_type == 10) {
        blast(victim, *def);
        return;
    }
    char name[32];
    if (victim.is_missile()) std::snprintf(name, sizeof name, "explode_planet5.wav");
    else if (r && r->surface_kind != 0) std::snprintf(name, sizeof name, "explode_planet%d.wav", crt::rand() % 8 + 1);
    else std::snprintf(name, sizeof name, "explode_space%d.wav", crt::rand() % 5 + 1);
    sound_play(name, nullptr, &victim, 0.0f, 1.0f, 0);
}

// Step 13: the cargo pod and the pods of the class; the last one launched.
dynamic* drop_pods(dynamic& victim, const objdef* def) {
    const int pods = victim.class_byte_1543;
    const int kinds = victim.cargo_kinds;
    dynamic* last = nullptr;
    // A class without pods still drops its cargo in a single pod, unless it is class type 4 or
    // carries nothing.
    if (pods == 0 && kinds != 0 && !(def && def->class_type == 4)) {
        if (dynamic* pod = launch_pod(victim, 10, 0, "CARGO1.3D")) {
            stop(*pod);
            transfer_cargo_to_pod(victim, *pod);
            last = pod;
        }
    }
    for (int i = 0; i < pods; ++i) {
        // cargo_kinds is read afresh each round. The first cargo pod launched takes the whole load
        // and sets it to 0; after that each round is a coin toss between a randomly filled cargo
        // pod and an escape pod. A failed launch leaves the cargo aboard for the next round. The
        // player's craft get escape pods only.
        const bool cargo_pod = !victim.is_player_craft() && (victim.cargo_kinds != 0 || (crt::rand() & 1));
        if (cargo_pod) {
            dynamic* pod = launch_pod(victim, 13, i, nullptr);
            if (!pod) continue;
            stop(*pod);
            if (victim.cargo_kinds != 0) {
                transfer_cargo_to_pod(victim, *pod);
            } else {
                pod->fill_random_cargo(crt::rand() % 6 + 5, 1);
                // Gives 5000 to 14999 times 60, so 300000 to 899940. A pod that took the victim's
                // own cargo has lifetime 0 from transfer_cargo_to_pod instead.
                pod->lifetime = (crt::rand() % 10000 + 5000) * 60;
            }
            last = pod;
            continue;
        }
        // Neither a network client nor a dedicated server launches escape pods here, while the
        // cargo pods above are not held back.
        if (network_client || dedicated_server_running()) continue;
        // Slot 0 skips the first four rounds: with 6 pods it launches at most 2 escape pods, for i
        // = 4 and 5.
        if (victim.owner_slot == 0 && i < 4) continue;
        dynamic* pod = launch_pod(victim, 6, i, nullptr);
        if (!pod) continue;
        if (&victim != dynamics_player_craft()) flee(*pod);
        last = pod;
    }
    // A later failed launch does not reset this, so it is the last success, and fighter_aftermath
    // uses it for the bail-out.
    return last;
}

// Step 14: the player's fighter after its death; its pilot may bail out
// into the pod.
void fighter_aftermath(dynamic& victim, craft_record& record, dynamic* pod, bool drop) {
    const int fighter = victim.owner_slot - 1;
    waypoints_clear_set(victim.owner_slot);
    if (record.slot_state == slot_in_space || record.slot_state == slot_stolen_away) {
        record.pilot_life = 0;
        record.copilot_life = 0;
        // A bail-out needs a launched pod as well as drop. Otherwise the slot returns to
        // slot_aboard, and the fighter is reported lost only while career is 0.
        if (pod && drop) {
            record.slot_state = slot_bailed_out;
            lost_in_command_state(damage_import.fc_shot_down, fighter);
            if (damage_import.pilot_radio) damage_import.pilot_radio(victim.owner_slot, destroy_text("PILOT_BAILOUT").c_str());
            if (gamer && gamer->capital_command != 1) lost_in_command_state(damage_import.fc_pod_lost, fighter);
            if (object_group* g = group_find_or_load("EJECTPOD.3D")) record.group = g->handle;
            // The record trades contents with the pod but keeps its slot and list place, so the
            // slot lives on as the pod, and the pod object holds what the record held. Home,
            // order_bits, state and order are set afterwards because values written before the
            // swap would go over to the other object.
            dynamic::swap_contents(record, *pod);
            record.home = head_handle(craft_record_at(0));
            record.order_bits = 3;
            if (!record.in_space()) {
                record.state = 15;
                record.order = 29;
            } else {
                return_to_base(record);
            }
        } else {
            if (gamer && gamer->career == 0) lost_in_command_state(damage_import.fc_destroyed, fighter);
            record.slot_state = slot_aboard;
        }
        if (&victim == dynamics_player_craft()) {
            view_follows(victim);
            carrier_lost(&victim);
        }
    } else if (record.slot_state == slot_bailed_out) {
        lost_in_command_state(damage_import.fc_pod_lost, fighter);
        record.slot_state = slot_aboard;
    }
}

// Steps 16 and 17: the home's bay entry of the victim awaits a new craft;
// the craft the victim carried find a new home.
void settle_bays(dynamic& victim) {
    const platform::handle32 self = head_handle(&victim);
    if (dynamic* home = dynamic_resolve(victim.home)) {
        std::span<uint8_t> bytes = block_bytes(home->bay_craft);
        // A negative capacity counts as 0, and the block size caps the count as well.
        const size_t count = std::min<size_t>(size_t(std::max(int(home->bay_capacity), 0)), bytes.size() / sizeof(bay_entry));
        for (size_t i = 0; i < count; ++i) {
            bay_entry entry;
            std::memcpy(&entry, bytes.data() + i * sizeof entry, sizeof entry);
            if (entry.craft != self) continue;
            entry.craft = {};
            entry.state = 4;
            // 1800 game minutes are 30 hours; the log line below reports the difference.
            entry.ready_time = minute_counter() + 1800;
            // The entry is a local copy, so the changes count only once they are written back to
            // the block.
            std::memcpy(bytes.data() + i * sizeof entry, &entry, sizeof entry);
            log_printf("%s fighter %d destroyed (resupply in %d minutes)\n", full_name(home), int(i),
                       entry.ready_time - minute_counter());
            break;
        }
    }
    std::span<uint8_t> own = block_bytes(victim.bay_craft);
    const size_t count = std::min<size_t>(size_t(std::max(int(victim.bay_capacity), 0)), own.size() / sizeof(bay_entry));
    const objdef* def = victim.definition();
    dynamic* new_home = dynamic_resolve(victim.home);
    for (size_t i = 0; i < count; ++i) {
        bay_entry entry;
        std::memcpy(&entry, own.data() + i * sizeof entry, sizeof entry);
        dynamic* craft = dynamic_resolve(entry.craft);
        // Craft in the bays that already name another home are left alone.
        if (!craft || craft->home != self) continue;
        const objdef* craft_def = craft->definition();
        if (craft_def && craft_def->is_person()) {
            // A person is sent through return_to_base when the victim's class has a wreck life.
            // Otherwise the person takes over the victim's home if that is in the victim's region,
            // and has no home if it is not. Craft take over the victim's home without that test.
            if (def && def->wreck_minutes != 0) return_to_base(*craft);
            else craft->home = new_home && new_home->region == victim.region ? victim.home : platform::handle32{};
        } else {
            craft->home = victim.home;
        }
    }
}

}  // namespace

// Life is checked first, so an object already destroyed, hidden or vanished brings no second
// credit. Tag and credit come before explode, which changes life and may empty the object's slot.
// A victim flagged object_is_shot skips both credit and announcement.
void object_destroy(object_core& victim, dynamic* killer, bool drop, const char* reason) {
    if (victim.life != life_active) return;
    mark_keyed_record_destroyed(victim);
    dynamic* full = victim.as_dynamic();
    const objdef* def = full ? full->definition() : victim.core_definition();
    if (!(full && def && def->is_person())) {
        // Only a model that is loaded is freed and loaded again; persons and classes that leave a
        // ship wreck keep theirs.
        if (model_handles().resolve(victim.model) && config.optimizeModels() && !(def && def->leaves_ship_wreck())) {
            victim.free_model();
            victim.load_model(false);
        }
    }
    if (!(victim.flags & object_is_shot) && killer) {
        const craft_record* killer_record = craft_record_of(killer);
        if (killer->is_full() && killer->is_player_fighter() && killer_record &&
            killer_record->slot_state == slot_in_space) {
            if (killer->in_space() && damage_import.pilot_radio)
                damage_import.pilot_radio(killer->owner_slot, destroy_text("PILOT_KILL").c_str());
            if (gamer && damage_import.credit_kill) {
                const int fighter = killer->owner_slot - 1;
                const int pilot = gamer->fc_pilot_aboard(fighter);
                const int copilot = gamer->fc_copilot_aboard(fighter);
                const PERSON_CLASS* p = pilot != 255 ? gamer->person(pilot) : nullptr;
                const PERSON_CLASS* c = copilot != 255 ? gamer->person(copilot) : nullptr;
                // 255 is an empty seat. The kill goes to a living pilot, and to a living copilot
                // only when the pilot's seat is empty; with a dead pilot in the seat nobody is
                // credited.
                if (pilot != 255) {
                    if (p && p->health > 0) damage_import.credit_kill(pilot);
                } else if (c && c->health > 0) {
                    damage_import.credit_kill(copilot);
                }
            }
        }
        if (killer == dynamics_player_craft() && killer_record) {
            // A kill made by the player in a body rather than a craft is credited to personnel
            // slot 0.
            if (killer_record->kind_body && damage_import.credit_kill) damage_import.credit_kill(0);
            if (killer_record->kind_carrier) sound_queue_voice("ZRV11.WAV", 10000);
        }
        if (full && !(def && (def->class_flags & class_weapon))) {
            const std::string text = std::string(full_name(full)) + " " + destroy_text("DESTROYED") + " " + destroy_text("BY") +
                                     " " + full_name(killer);
            probe_announce_in_region(region_from_handle(victim.region), text.c_str());
        }
        log_printf("%s destroyed\n", full ? full_name(full) : "");
    }
    if (full) full->explode(killer, drop, reason);
}

void dynamic::destroy(dynamic* killer, bool drop, const char* reason) { object_destroy(*this, killer, drop, reason); }

void dynamic::explode(dynamic* killer, bool drop, const char* reason) {
    if (dynamics_import.mp_object_destroyed) dynamics_import.mp_object_destroyed(this, killer, 1);
    // A naval object off the seabed only starts to sink: its life stays active and nothing below
    // runs, so the explosion itself takes a call that finds it on the seabed.
    if (is_naval(*this) && !is_on_seabed()) {
        start_sinking();
        return;
    }
    for (platform::handle32 link = attached; !block_bytes(link).empty();) {
        std::span<uint8_t> bytes = block_bytes(link);
        if (bytes.size() < sizeof(attachment_node)) break;
        attachment_node node;
        // The node is copied out first, so the walk goes on from the copy's next whatever the
        // carried object's destruction does to the block. Drop is false there: carried objects
        // launch no pods.
        std::memcpy(&node, bytes.data(), sizeof node);
        if (dynamic* carried = dynamic_resolve(node.object)) carried->destroy(killer, false, "Support was Destroyed");
        link = node.next;
    }
    const ::objdef* def = definition();
    if (def && is_grenade_type(def->class_type)) {
        // reset would lose the position too, so the origin is carried over, and the effects then
        // start from an otherwise cleared transform.
        const vec3d origin = transform.origin;
        transform.reset();
        transform.origin = origin;
    }
    explosion_effects(*this, def);

    // The tug lets go only if it still names this object; a tug that tows something else by now
    // keeps its load.
    if (dynamic* tug = dynamic_resolve(towed_by); tug && tug->tow_target == head_handle(this)) tug->tow_target = {};
    tow_target = {};
    towed_by = {};

    score_kill(this, killer);

    const char* name = full_name(this);
    if (!killer && !reason) log_printf("%s destroyed by nothing\n", name);
    else if (!killer) log_printf("%s destroyed by %s\n", name, reason);
    else if (!reason) log_printf("%s destroyed by %s\n", name, full_name(killer));
    else log_printf("%s destroyed by %s (%s)\n", name, full_name(killer), reason);

    // The scripts run while the cloak, the personnel entry and the craft record's slot state are
    // still untouched by this kill; the steps below change them.
    script_on_destroyed_by(this, killer);
    script_on_destroyed(this);

    if (cloak_state != 0) {
        // Read before cloak_off_now can change the state. The contact list is rebuilt only if the
        // cloak was on (2), not for other non-zero states.
        const bool was_on = cloak_state == 2;
        cloak_off_now(*this);
        if (was_on && world_import.contact_list_rebuild) world_import.contact_list_rebuild();
    }

    dynamic* player = dynamics_player_craft();
    // The upper bound also guards the index into team_waypoint_map.
    if (person_id >= 0 && person_id <= 236) {
        if (gamer && gamer->person(person_id)) gamer->kill_person(person_id);
        team_waypoint_map[size_t(person_id)] = 255;
        if (this == player) {
            view_follows(*this);
            player_craft_lost(this);
        }
    }

    craft_record* record = craft_record_of(this);
    if (record && is_player_craft()) {
        const bool vehicle = owner_slot >= 33 && owner_slot <= 48;
        const bool support = is_player_shuttle();
        if ((vehicle && record->slot_state == slot_in_space) || (support && record->is_manned())) {
            waypoints_clear_set(owner_slot);
            velocity = {};
            // Slots turn into record indexes: vehicle slot 35 gives 35 - 33 = 2, shuttle slot 18
            // gives 18 - 17 = 1.
            lost_in_command_state(vehicle ? damage_import.oc_destroyed : damage_import.sc_destroyed,
                                  owner_slot - (vehicle ? 33 : 17));
            record->slot_state = slot_aboard;
            if (this == player) {
                view_follows(*this);
                carrier_lost(this);
            }
        } else if (is_player_fighter() && record->is_manned()) {
            waypoints_clear_set(owner_slot);
            velocity = {};
        } else if (is_player_fighter() && record->slot_state == slot_bailed_out) {
            lost_in_command_state(damage_import.fc_pod_lost, owner_slot - 1);
            // A lost escape pod launches no further pods: with drop cleared, drop_pods is skipped
            // and pod stays null.
            drop = false;
        }
    }

    dynamic* pod = drop ? drop_pods(*this, def) : nullptr;

    if (record && is_player_fighter()) fighter_aftermath(*this, *record, pod, drop);
    if (record && owner_slot == 0) {
        waypoints_clear_set(0);
        if (damage_import.tacops_leave) damage_import.tacops_leave();
        carrier_destroyed();
    }

    settle_bays(*this);
    if (order != 15) promote_wingman(*this);
    log_printf("%s exploded\n", full_name(this));
}

// Removes the object without explosion, credit, score or pods. Unlike object_destroy it does not
// test life, so it also works on an object that is already hidden, as deactivate needs.
void dynamic::vanish() {
    if (dynamics_import.mp_object_destroyed) dynamics_import.mp_object_destroyed(this, nullptr, 0);
    mark_keyed_record_destroyed(*this);
    if (dynamics_import.release_model_effects) dynamics_import.release_model_effects(this);
    if (::region* r = region_from_handle(region)) r->probe_coverage = 0;
    if (log_level > 1) log_printf("%s vanished\n", full_name(this));
    // With no killer to name, script_on_destroyed_by is not called, and objects without a script
    // id report nothing.
    if (script_id() != 0) script_on_destroyed(this);
    state = 14;
    life = life_vanished;
    lifetime = -1;
    // A stolen craft that vanishes is booked as a loss under its slot's own operation, and the
    // slot then returns to slot_aboard. Craft in other slot states change nothing here.
    if (craft_record* record = craft_record_of(this); record && record->slot_state == slot_stolen_away) {
        if (is_player_fighter()) lost_in_command_state(damage_import.fc_destroyed, owner_slot - 1);
        else if (is_player_shuttle()) lost_in_command_state(damage_import.sc_destroyed, owner_slot - 17);
        else if (owner_slot >= 33 && owner_slot <= 48) lost_in_command_state(damage_import.oc_destroyed, owner_slot - 33);
        if (owner_slot >= 1 && owner_slot <= 48) record->slot_state = slot_aboard;
    }
    if (::drone_record* drone = drone_record()) {
        drone->status = 3;
        if (craft_record* carrier = craft_record_at(0)) {
            const platform::handle32 self = head_handle(this);
            // The loop does not stop at the first match, so no drone slot of the carrier keeps
            // this handle.
            for (platform::handle32& slot : carrier->drones)
                if (slot == self) slot = {};
        }
    }
    if (person_id >= 0 && person_id <= 236) team_waypoint_map[size_t(person_id)] = 255;
}

void dynamic::fill_random_cargo(int count, int quantity) {
    if (count <= 0) return;
    count = std::min(count, 255);
    block_free(cargo);
    cargo_kinds = uint8_t(count);
    cargo = block_alloc(size_t(count) * 4, "Dyn_gen", 2912);
    std::span<uint8_t> out = block_bytes(cargo);
    int budget = crt::rand() % 500 + 150;
    for (int i = 0; i < count; ++i) {
        // Ten draws a slot bound the search when little budget is left.
        for (int draw = 0; draw < 10; ++draw) {
            const int item = crt::rand() % 435;
            const item_entry* row = item_row(item);
            const int size = row ? row->unit_size() : 0;
            // An item must be smaller than what is left of the 150 to 649 drawn above: with 50
            // left, size 49 fits and 50 does not, so the budget stays above 0. Only the unit size
            // is charged, whatever the quantity.
            if (size >= budget) continue;
            const int16_t pair[2] = {int16_t(item), int16_t(quantity)};
            std::memcpy(out.data() + size_t(i) * 4, pair, sizeof pair);
            budget -= size;
            break;
        }
    }
}

void dynamic::start_sinking() {
    // In maneuvers 9 to 11 a repeated call must not set sink_ms back to 8000.
    if (maneuver == 9 || maneuver == 10 || maneuver == 11) return;
    maneuver = 9;
    sink_ms = 8000;
}

void dynamic::start_wreck_fire() {
    if (damage_import.guided_weapon_running && damage_import.guided_weapon_running()) return;
    if (dedicated_server_running()) return;
    const dynamic* player = dynamics_player_craft();
    // Particles are attached only where the player's craft is; without one, or in another region,
    // the wreck gets no fire.
    if (!player || player->region != region) return;
    if (damage_import.wreck_fire) damage_import.wreck_fire(this);
}

// Exchanges the two by whole-object assignment and then puts next and owner_slot back, so each
// keeps its place in its list and its slot, while a pointer to a now finds what b held. Swapping
// an object with itself does nothing.
void dynamic::swap_contents(dynamic& a, dynamic& b) {
    if (&a == &b) return;
    ++object_lists_epoch;
    // Saved before the assignments, which overwrite them; without the restore below each object
    // would continue the other's list.
    const platform::handle32 a_next = a.next, b_next = b.next;
    const int16_t a_slot = a.owner_slot, b_slot = b.owner_slot;
    auto held = std::make_unique<dynamic>();
    *held = a;
    a = b;
    b = *held;
    // The copy owns nothing: its destructor must not free the model it names.
    held->model = {};
    a.next = a_next;
    b.next = b_next;
    a.owner_slot = a_slot;
    b.owner_slot = b_slot;
    // Each now stands where the other stood.
    region_index_moved(a);
    region_index_moved(b);
}
