// The damage model: the generic model of every object that is not one of the
// player's own, the component model of the player's craft and crew persons,
// and hits on objects that are not full dynamics.
#include "dynamics/damage.h"
#include "dynamics/cloak.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <limits>
#include <string>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/names.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

// Turns a hit into lost shield, armour, health or components and decides whether the object is
// destroyed. `object_hit` is the entry for every kind of object: it lowers the hit points of
// simple ones itself and passes full dynamics to `dynamic::damage`. That forwards hits on remote
// objects, handles the carrier's drones apart, and then picks the component model for owner slots
// 0 to 66 or the generic model for the rest. Both models only report destruction;
// `dynamic::damage` carries it out. Component and drone damage leaves through `damage_import`, and
// the results are read back from `gamer` afterwards, so the order of those steps matters.
damage_imports damage_import;
effect_standin_calls effect_calls;

namespace command_state {

void damage_drone(int drone, int amount) {
    if (gamer) gamer->damage_drone(drone, amount);
}

// Splits a flat component index into record and component: 0 to 64 have no record, then come
// blocks of 16, 12 and 14 per record. Index 100 is component 3 of fighter record 2, since 100 - 65
// = 35 = 2 * 16 + 3. The limits must agree with the `craft_kind` table below.
void damage_component(int index, int amount) {
    if (!gamer || index < 0) return;
    if (index < 65) {
        gamer->damage_component(index, amount);
    } else if (index < 321) {
        gamer->damage_fc_component((index - 65) / 16, (index - 65) % 16, amount);
    } else if (index < 513) {
        gamer->damage_sc_component((index - 321) / 12, (index - 321) % 12, amount);
    } else {
        gamer->damage_oc_component((index - 513) / 14, (index - 513) % 14, amount);
    }
}

void fc_shot_down(int fighter) {
    if (gamer) gamer->fc_shot_down(fighter);
}
void fc_pod_lost(int fighter) {
    if (gamer) gamer->fc_pod_lost(fighter);
}
void fc_destroyed(int fighter) {
    if (gamer) gamer->fc_lost(fighter);
}
void sc_destroyed(int craft) {
    if (gamer) gamer->sc_lost(craft);
}
void oc_destroyed(int vehicle) {
    if (gamer) gamer->oc_lost(vehicle);
}

void credit_kill(int slot) {
    // The cast limits the credit to persons who are pilots, and it yields null for an empty slot
    // or when there is no `gamer`. The count stops at 32767.
    if (auto* pilot = dynamic_cast<PILOT_CLASS*>(gamer ? gamer->person(slot) : nullptr); pilot && pilot->combat_kills < 32767)
        ++pilot->combat_kills;
}

}  // namespace command_state

namespace {

// Keeps a class from surrendering in the generic model, and from being crippled unless its class
// type is 10.
constexpr uint32_t class_never_surrenders = 0x4000;

// The name of a hitting object: the full name of a full dynamic, the class
// file name of a shot.
std::string object_name(const object_core* object) {
    if (!object) return "";
    if (const dynamic* d = object->as_dynamic()) return full_name(d);
    if (object->class_index >= 0 && size_t(object->class_index) < object_class_list.size())
        return object_class_list[size_t(object->class_index)].name;
    return "";
}

std::string text_of(const char* key) {
    const char* t = msgtree_lookup(key);
    // A key without a text is shown as itself, so messages built from several parts never meet a
    // null pointer.
    return t ? t : key;
}

int class_type(const dynamic& d) {
    const objdef* def = d.definition();
    return def ? def->class_type : -1;
}

// The carrier's drone slot holding this object, or -1.
int drone_slot_of(const dynamic& d) {
    const craft_record* carrier = craft_record_at(0);
    const platform::handle32 h = head_handle(&d);
    // A null handle is refused because cleared slots hold an empty handle, and an object without
    // one would otherwise match them.
    if (!carrier || !h) return -1;
    for (int i = 0; i < craft_drone_slots; ++i)
        if (carrier->drones[i] == h) return i;
    return -1;
}

void damage_drone(int drone, int amount) {
    if (damage_import.damage_drone) damage_import.damage_drone(drone, amount);
}

void damage_component(int index, int amount) {
    // Zero and negative amounts are dropped, which lets `craft_model` pass a plain difference
    // without ever raising a component's condition. One call takes at most 100.
    if (amount > 0 && damage_import.damage_component) damage_import.damage_component(index, std::min(amount, 100));
}

int32_t saturating_add(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The shield takes what it can of the hit (unless bypassed); returns its part.
int32_t shield_part_of(const dynamic& d, int32_t& amount, bool bypass) {
    if (bypass) return 0;
    // `amount` must not be negative, or the clamp's limits would be reversed. A shield of 30
    // against a hit of 50 returns 30 and leaves 20 in `amount`. The shield itself is not lowered
    // here; each caller subtracts the returned part.
    const int32_t part = std::clamp(int32_t(d.shield), 0, amount);
    amount -= part;
    return part;
}

// A person's count of an item: its crew record's, else the first matching
// entry of its inventory/cargo pairs.
int item_count(const dynamic& d, int item) {
    if (d.person_id >= 0 && gamer) {
        if (const PERSON_CLASS* p = gamer->person(d.person_id)) return item < 462 ? p->items[item] : 0;
    }
    std::span<uint8_t> bytes = block_bytes(d.cargo);
    // Each entry is four bytes, the item and then its count. The block's real size limits the
    // loop, so a larger `cargo_kinds` cannot read past its end.
    const size_t count = std::min<size_t>(d.cargo_kinds, bytes.size() / 4);
    for (size_t i = 0; i < count; ++i) {
        int16_t pair[2];
        std::memcpy(pair, bytes.data() + i * 4, sizeof pair);
        if (pair[0] == item) return pair[1];
    }
    return 0;
}

// The generic model's hit on the object's armour, subsystems and shield;
// true when it destroys the object. The break-off, announcement, derelict and
// surrender tests follow when it does not.
bool generic_model(dynamic& d, int32_t amount, bool bypass, dynamic* killer) {
    const objdef* def = d.definition();
    const int type = def ? def->class_type : -1;
    const bool person = def && def->is_person();
    // Kept from before the hit, because the script call and the crippling test below react to the
    // change and not to the level alone.
    const int old_systems = d.systems_condition;
    bool destroyed = false;
    if (amount > 0) {
        const int32_t shield_part = shield_part_of(d, amount, bypass);
        int32_t armour_part = 0, subsystem_part = 0;
        if (amount != 0) {
            // Draws the part that goes past the armour, which shrinks as armour rises above 200.
            // With a hit of 100, a draw of 60 and armour 400, 60 * 200 / 400 = 30 goes to the
            // subsystems and 70 to the armour. With armour 10 the draw stays 60, the armour takes
            // only its 10, and the other 90 reaches the subsystems. The remainder needs a non-zero
            // amount, hence the test around it.
            const int32_t k = std::max(int32_t(d.armour), 200);
            subsystem_part = int32_t(int64_t(crt::rand() % amount) * 200 / k);
            armour_part = std::min(amount - subsystem_part, std::max(int32_t(d.armour), 0));
            subsystem_part = amount - armour_part;
        }
        // Invulnerability spares armour and health only; the shield is still drained below.
        if (!d.invulnerable) {
            if (person) {
                d.armour = std::max(0, d.armour - armour_part);
                d.health_structure = uint8_t(std::max(0, int(d.health_structure) - subsystem_part));
                destroyed = d.health_structure == 0;
            } else {
                d.armour -= armour_part;
                // The armour's part never exceeds the armour, so this applies only when the armour
                // was already negative; the deficit is then added to the subsystem damage.
                if (d.armour < 0) {
                    subsystem_part = saturating_add(subsystem_part, -d.armour);
                    d.armour = 0;
                }
                // Each pass spends damage on one randomly drawn subsystem and lowers
                // `subsystem_part` by reference. The object is lost here only if damage remains
                // when all four are at zero; damage that is used up exactly leaves the decision to
                // the mask below.
                while (subsystem_part > 0) {
                    if (!d.take_subsystem_damage(subsystem_part)) {
                        destroyed = true;
                        break;
                    }
                }
                const int mask = def ? def->subsystem_mask() : 0;
                // The class's subsystem mask selects what the object cannot lose: its systems,
                // else its engines, else its armour.
                if (mask & 0x18) destroyed = destroyed || d.health_systems == 0;
                else if (mask & 0x04) destroyed = destroyed || d.health_engines == 0;
                else destroyed = destroyed || d.armour == 0;
            }
        }
        d.shield = std::max(0, d.shield - shield_part);
        const int16_t old_condition = d.condition;
        // The condition must be refreshed before the tests below, which compare it with their
        // thresholds.
        d.update_condition();
        if (d.condition != old_condition && damage_import.radar_contact_refresh) damage_import.radar_contact_refresh(&d);
    }
    if (destroyed) return true;

    // From here on even a hit of zero has its consequences, since only the losses above depend on
    // the amount. An object with orders breaks off below 35, or below 25 when its home is in the
    // same region.
    if (d.order != 0) {
        const dynamic* home = dynamic_resolve(d.home);
        const int threshold = home && home->region == d.region ? 25 : 35;
        if (d.systems_condition < threshold) {
            if (!person) {
                // A person at gesture step 0 with `medkit_uses` at 1, or holding item 25, moves to
                // step 13 instead of breaking off, and is then left alone through steps 13 to 15.
                break_off(d);
            } else if (d.gesture_step == 0 && (d.medkit_uses == 1 || item_count(d, 25) > 0)) {
                d.gesture_step = 13;
            } else if (d.gesture_step < 13 || d.gesture_step > 15) {
                break_off(d);
            }
        }
    }

    // The attack is announced once, until `attack_announced` is cleared. An attacker of class type
    // 12 or 20 leaves the mark unset, so a later attacker can still set it off.
    if (killer && d.attack_announced == 0 && d.is_enemy(killer, false)) {
        const int killer_type = class_type(*killer);
        if (killer_type != 12 && killer_type != 20) {
            d.attack_announced = 1;
            script_on_attacked(&d, killer);
            const std::string text = std::string(full_name(&d)) + " " + text_of("DYNAMIC_UNDER_ATTACK") + " " +
                                     text_of("BY") + " " + full_name(killer);
            probe_announce_in_region(region_from_handle(d.region), text.c_str());
        }
    }

    if (d.systems_condition != old_systems) script_on_damage_band(&d, old_systems, d.systems_condition);

    const bool never_surrenders = def && (def->class_flags & class_never_surrenders);
    // Fires only on the hit that crosses the limit: from 20 to 12 it does, from 12 to 8 it does
    // not.
    if (old_systems > 15 && d.systems_condition <= 15 && (!never_surrenders || type == 10)) {
        d.set_derelict(true);
        if (dynamics_import.release_model_effects) dynamics_import.release_model_effects(&d);
        d.set_expiry();
        script_on_crippled(&d);
    }

    const int surrender_limit = type == 26 ? 25 : 15;
    // Unlike the crippling test, this looks at the level and not at a crossing, so an object
    // already under its limit can still qualify on a later hit once `hit_timer_ms` is 0. Persons
    // get the expiry but not the surrender mark.
    if (d.hit_timer_ms == 0 && !(d.surrendered & 0x02) && d.systems_condition <= surrender_limit && type != 4 &&
        type != 10 && type != 12 && type != 6 && !never_surrenders && !d.keyed_record) {
        d.set_expiry();
        if (!person) d.surrendered = 1;
    }
    return false;
}

// The cockpit's displays flicker by the craft's glitches: three arrays of
// five bytes drawn again, each 0..maximum.
void randomize_glitches(craft_record& record, int32_t maximum) {
    // The limit keeps each draw within a byte, and adding 1 below makes the maximum reachable and
    // avoids a remainder by zero.
    const int top = int(std::clamp<int32_t>(maximum, 0, 255));
    for (auto& row : record.glitches)
        for (uint8_t& g : row) g = uint8_t(crt::rand() % (top + 1));
}

// Describes where a kind's components lie in the flat index and how a hit is shared out. A
// component's index is `base + per_record * record + component`, so the vital component of fighter
// record 2 is 65 + 32 + 6 = 103. `armour` and `vital` count from the start of the record.
struct craft_kind {
    int base;         // the first component index of record 0 of the kind
    int per_record;   // components per record
    int share;        // the armour's share of the hit, percent
    int range;        // the random component range
    int armour;       // the component that mirrors the armour
    int vital;        // the component whose loss destroys the craft, -1 none
};
constexpr craft_kind carrier_kind{0, 0, 30, 65, 63, -1};
constexpr craft_kind fighter_kind{65, 16, 25, 16, 15, 6};
constexpr craft_kind support_kind{321, 12, 25, 12, 11, 3};
constexpr craft_kind vehicle_kind{513, 14, 10, 14, 13, 5};

// Takes the shield's part, splits the rest between armour and one random component, then reads the
// resulting conditions back to judge whether the craft is lost. `gamer` must exist, which
// `component_model` checks before calling.
bool craft_model(dynamic& d, int32_t amount, bool bypass, const craft_kind& kind, int record_index) {
    craft_record* record = craft_record_of(&d);
    const bool fighter = &kind == &fighter_kind;
    // A fighter's earlier value comes from `systems_condition`, because the pilot's radio call
    // below watches that field cross 35.
    const int16_t old_condition = fighter ? d.systems_condition : d.condition;
    const int32_t old_shield = d.shield;
    const int first = kind.base + kind.per_record * record_index;
    const component_record* armour_component = gamer->component(first + kind.armour);
    // Copied as a number now, since the same pointer is read again after the damage to find the
    // new condition.
    const int old_armour_condition = armour_component ? armour_component->condition : 0;

    const int32_t shield_part = shield_part_of(d, amount, bypass);
    int32_t armour_part = 0, component_part = 0;
    if (!d.invulnerable) {
        // The armour takes its fixed share only as far as it lasts. Of 80 past a fighter's shield,
        // 25 percent or 20 goes to the armour and 60 to a component; with 5 armour left the split
        // is 5 and 75.
        armour_part = std::min(muldiv_sat(kind.share, amount, 100), std::max(int32_t(d.armour), 0));
        component_part = amount - armour_part;
    }
    d.shield -= shield_part;
    d.armour = std::max(0, d.armour - armour_part);
    if (amount != 0 && record) randomize_glitches(*record, amount);

    const AssetClass* asset = kind.base == 0 ? player_asset_class() : craft_record::asset_class(d);
    int drawn = -1;
    bool any = false;
    // Makes sure that the asset has at least one system in the range, because the draw below
    // repeats until it finds one and would otherwise never end. With none, `drawn` stays -1 and no
    // component is hit.
    for (int c = 0; asset && c < kind.range && !any; ++c) any = asset->has_system(c);
    if (any) {
        do drawn = crt::rand() % kind.range;
        while (!asset->has_system(drawn));
    }
    component_part = std::min(component_part, 100);
    if (d.armour_max != 0 && armour_component) {
        // The armour component follows the armour as a percentage: 150 of 200 is 75, so a
        // condition of 90 takes 15 damage. A condition already below 75 gives a negative
        // difference, which `damage_component` ignores.
        const int mirrored = int(int64_t(d.armour) * 100 / d.armour_max);
        damage_component(first + kind.armour, armour_component->condition - mirrored);
    }
    if (component_part > 0 && drawn >= 0) {
        damage_component(first + drawn, component_part);
        if (record) {
            record->damaged_component = drawn;
            record->damaged_display_ms = 500;
        }
    }
    // Has to follow both component hits, as it is computed from the components.
    // `systems_condition` is then only ever lowered to match, never raised.
    if (record) d.condition = int16_t(record->component_condition());
    if (d.condition < d.systems_condition) d.systems_condition = d.condition;
    if (fighter && old_condition >= 35 && d.systems_condition < 35 && damage_import.pilot_radio) {
        const std::string text = text_of("PILOT_CRITICAL_SYSTEMS");
        damage_import.pilot_radio(d.owner_slot, text.c_str());
    }
    const int new_armour_condition = armour_component ? armour_component->condition : 0;
    craft_damage_cues(d, old_armour_condition, old_condition, old_shield, new_armour_condition);

    // A spent armour component destroys any kind of craft, and for the carrier it is the only
    // cause, since it has no vital component.
    if (armour_component && armour_component->condition <= 0) return true;
    if (kind.vital < 0) return false;
    const component_record* vital = gamer->component(first + kind.vital);
    if (vital && vital->condition <= 0) return true;
    int16_t status = 0;
    if (fighter) status = gamer->fc[record_index].status;
    else if (&kind == &support_kind) status = gamer->sc[record_index].status;
    else status = gamer->oc[record_index].status;
    // Status 3 counts as destroyed even while the armour and vital components hold. For support
    // craft and vehicles the record's slot state is then set back to aboard.
    if (status != 3) return false;
    if (!fighter && record) record->slot_state = slot_aboard;
    return true;
}

bool crew_person_model(dynamic& d, int32_t amount, bool bypass) {
    const int32_t shield_part = shield_part_of(d, amount, bypass);
    d.shield = std::max(0, d.shield - shield_part);
    int32_t health_damage = 0;
    if (!d.invulnerable) {
        // Armour takes up to 90 percent. A hit of 50 against armour 100 costs 45 armour and 5
        // health; against armour 20 it costs 20 armour and 30 health.
        const int32_t armour_part = std::min(muldiv_sat(90, amount, 100), std::max(int32_t(d.armour), 0));
        health_damage = std::min(amount - armour_part, 100);
        d.armour = std::max(0, d.armour - armour_part);
    }
    PERSON_CLASS* crew = gamer && d.person_id >= 0 ? gamer->person(d.person_id) : nullptr;
    int health = crew ? crew->health : d.health_structure;
    // Returning before the subtraction keeps a negative value from being stored. Damage equal to
    // the health goes on, stores 0 and is reported as fatal by the last line.
    if (health < health_damage) return true;
    health -= health_damage;
    if (crew) crew->health = int8_t(health);
    else d.health_structure = uint8_t(health);
    d.condition = int16_t(health);
    if (d.condition < d.systems_condition) d.systems_condition = d.condition;
    return health < 1;
}

bool component_model(dynamic& d, int32_t amount, bool bypass) {
    dynamic* player = dynamics_player_craft();
    const int view = damage_import.view_mode ? damage_import.view_mode() : 0;
    if (&d == player && d.in_space() && view != 31 && damage_import.screen_flash) damage_import.screen_flash(0);
    if (d.is_person()) return crew_person_model(d, amount, bypass);
    if (!gamer) return false;
    const int slot = d.owner_slot;
    // The owner slot gives both the kind of craft and its record: slots 1, 17 and 33 are each
    // record 0 of their kind. Slots 49 to 66 that are not persons fall through, and the hit takes
    // nothing from them.
    if (slot >= 1 && slot <= 16) return craft_model(d, amount, bypass, fighter_kind, slot - 1);
    if (slot >= 17 && slot <= 32) return craft_model(d, amount, bypass, support_kind, slot - 17);
    if (slot >= 33 && slot <= 48) return craft_model(d, amount, bypass, vehicle_kind, slot - 33);
    if (slot == 0) return craft_model(d, amount, bypass, carrier_kind, 0);
    return false;
}

}  // namespace

// Spends damage on one of four subsystems at random and leaves the rest in `amount` for the
// caller's next call. With 70 against a subsystem at 40, that one drops to 0 and 30 remain.
// Drawing one already at zero spends nothing but still returns true; false means that all four
// were at zero on entry.
bool dynamic::take_subsystem_damage(int32_t& amount) {
    if (health_weapons == 0 && health_systems == 0 && health_engines == 0 && health_structure == 0) return false;
    uint8_t* bytes[4] = {&health_weapons, &health_systems, &health_engines, &health_structure};
    uint8_t& chosen = *bytes[crt::rand() % 4];
    if (chosen < amount) {
        amount -= chosen;
        chosen = 0;
    } else {
        chosen = uint8_t(chosen - amount);
        amount = 0;
    }
    return true;
}

void dynamic::damage(int32_t amount, object_core* attacker, const char* attacker_text, bool bypass_shields,
                     bool body_hit) {
    // The hit is handed over with the amount as given, and nothing is changed locally, so this has
    // to come before every other step.
    if (flags & object_remote) {
        if (dynamics_import.mp_send_damage)
            dynamics_import.mp_send_damage(this, amount, attacker ? attacker->as_dynamic() : nullptr, bypass_shields,
                                           body_hit);
        return;
    }
    // An attacker that is no longer active gets no credit, and the log then falls back on
    // `attacker_text`.
    if (attacker && attacker->life != life_active) attacker = nullptr;
    if (life != life_active) return;
    // A hit never heals.
    amount = std::max(amount, 0);

    std::string name = attacker_text ? attacker_text : "";
    dynamic* killer = nullptr;
    if (attacker) {
        name = object_name(attacker);
        const ::objdef* def = attacker->core_definition();
        if (dynamic* full = attacker->as_dynamic()) def = full->definition();
        // A shot of these classes passes the blame to the object it came from, found through
        // `home`. Any other attacker is blamed only if it is a full dynamic.
        if ((attacker->flags & object_is_shot) && def && ((def->class_flags & 0x6800) || def->class_type == 10))
            killer = dynamic_resolve(attacker->home);
        else if (attacker->is_full())
            killer = attacker->as_dynamic();
    }
    log_printf("%d unit hit on %s by %s\n", amount, full_name(this), name.c_str());

    // The drone's state lives in `gamer`, so its status is read again after the damage to see
    // whether the hit was fatal. The slot is cleared after the destruction so that the handle no
    // longer matches. Drones skip all the later steps.
    if (const int drone = gamer ? drone_slot_of(*this) : -1; drone >= 0) {
        if (gamer->drones[drone].status == 3) return;
        if (amount > 0) {
            damage_drone(drone, amount);
            if (gamer->drones[drone].status == 3) {
                destroy(killer, true, "Excessive Damage");
                if (craft_record* carrier = craft_record_at(0)) carrier->drones[drone] = {};
            }
        }
        return;
    }

    cloak_interrupt(*this);

    dynamic* player = dynamics_player_craft();
    // Hits by the player on an object that is not an enemy are added up in its relation to the
    // player. This is done before the model runs, so a fatal hit counts too.
    if (amount != 0 && killer && killer == player && !is_enemy(player, false)) {
        if (relation_node* node = add_relation(player, false))
            node->hits_since_think = saturating_add(node->hits_since_think, amount);
    }

    const bool own = owner_slot >= 0 && owner_slot <= 66;
    const bool destroyed = own ? component_model(*this, amount, bypass_shields)
                               : generic_model(*this, amount, bypass_shields, killer);
    if (destroyed) {
        armour = 0;
        destroy(killer, owner_slot < 0, "Excessive Damage");
    } else if (is_person() && items &&
               !(damage_import.death_finished && damage_import.death_finished(this))) {
        // `foot_countdown_1624` spaces out the pain sounds: one plays at 0 and sets it to 3000. A
        // body hit on the player sounds regardless of it. The draw picks one of the files numbered
        // 1 to 3.
        char pain[32];
        std::snprintf(pain, sizeof pain, "player_pain%d.wav", crt::rand() % 3 + 1);
        if (body_hit && this == player) sound_play("PLAYER_BODYHIT.WAV", pain, this, 0.0f, 1.0f, 0);
        else if (foot_countdown_1624 == 0) sound_play(pain, nullptr, this, 0.0f, 1.0f, 0);
        if (this != player) fp_hurt_reaction(*this);
        if (foot_countdown_1624 == 0) foot_countdown_1624 = 3000;
        if (this == player && damage_import.red_flash) damage_import.red_flash(250.0f);
    }
    if (person_id >= 0 && gamer) {
        // Brings the crew record in line with the object's condition after fatal and survived hits
        // alike; the clamp keeps the value within the signed byte.
        if (PERSON_CLASS* crew = gamer->person(person_id)) crew->health = int8_t(std::clamp<int>(condition, 0, 100));
    }
}

void craft_damage_cues(dynamic& object, int old_armour_condition, int old_condition, int32_t old_shield,
                       int new_armour_condition) {
    if (&object == dynamics_player_craft()) {
        // The old values must have been taken before the hit, because the armour and condition
        // cues sound on a change. The armour warning plays on the hit that crosses 25, not on
        // later ones below it.
        if (old_armour_condition >= 25 && new_armour_condition < 25) sound_queue_voice("ZRV18.WAV", 10000);
        if (object.condition < old_condition) sound_queue_voice("ZRV4.WAV", 2000);
        if (object.shield <= 0 && old_shield != 0) sound_queue_voice("ZRV20.WAV", 10000);
    }
    if (craft_record* record = craft_record_of(&object)) {
        // The level runs from 0 to 50000, so a shield of 300 out of 400 shows as 37500. The test
        // for a zero maximum avoids a division by zero.
        record->shield_level =
            object.shield_max == 0 ? 0 : std::max(0, muldiv_sat(object.shield, 50000, object.shield_max));
    }
}

void object_hit(object_core* object, int32_t amount, object_core* attacker, const char* attacker_text,
                bool bypass_shields, bool body_hit) {
    if (!object) return;
    if (attacker && attacker->life != life_active) attacker = nullptr;
    if (object->life != life_active) return;
    dynamic* full = object->as_dynamic();
    if (full) {
        full->damage(amount, attacker, attacker_text, bypass_shields, body_hit);
    } else {
        const size_t index = size_t(object->class_index);
        // Objects of a class with this flag take no damage, and the hit is not even logged.
        if (object->class_index >= 0 && index < object_class_list.size() &&
            (object_class_list[index].flags & 0x1000000))
            return;
        const std::string name = attacker ? object_name(attacker) : (attacker_text ? attacker_text : "");
        log_printf("%d unit hit on %s by %s\n", amount, object_name(object).c_str(), name.c_str());
        const int left = int(object->hit_points) - std::max(amount, 0);
        // A hit equal to the remaining points leaves the object alive at 0: 20 less 20 survives,
        // and the next hit of 1 or more destroys it. Because `left` never exceeds the old points,
        // it still fits the byte.
        if (left < 0) {
            object->hit_points = 0;
            if (attacker) log_printf("exploding culprit %s %d\n", name.c_str(), int(attacker->life));
            object_destroy(*object, attacker ? attacker->as_dynamic() : nullptr, true, "Excessive Damage");
        } else {
            object->hit_points = uint8_t(left);
        }
    }
    if (full && full == dynamics_player_craft() && !full->is_person())
        sound_play("HIT_NO_SHIELD1.WAV", nullptr, full, 0.0f, 1.0f, 0);
}
