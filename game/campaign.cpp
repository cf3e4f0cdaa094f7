#include "game/campaign.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/command_line.h"
#include "game/main_loop.h"
#include "game/main_menu.h"
#include "game/startup.h"
#include "player/player.h"
#include "world/world.h"

int player_location_before = -1;
int klaxon_timer_ms = 0;
int klaxon_repeats = 0;
int32_t capture_notice_minute = 0;

namespace {

constexpr int carrier_slot = 0;
constexpr int buildup_max = 480000;
// The two build-up marks whose upward crossing the crew reports.
constexpr int buildup_warn_low = 300000;
constexpr int buildup_warn_high = 379980;
constexpr int cloak_cell_item = 58;
constexpr int fuel_cell_item = 67;
constexpr int energy_cell_item = 71;
constexpr int fuel_saver_item = 436;
// Carrier components.
constexpr int comp_cloak = 20;
constexpr int comp_engine = 52;
constexpr int comp_hull = 63;
constexpr int comp_shield = 64;
// Power systems.
constexpr int power_engines = 3;
constexpr int power_shields = 8;
constexpr int power_cloak = 13;
constexpr int power_tractor = 17;

craft_record* carrier_record() { return craft_record_at(carrier_slot); }

bool campaign_ready() { return gamer && player_craft; }

// The location id of the player's own person, -1 when he is in none.
int player_location_id() {
    PERSON_CLASS* self = gamer ? gamer->person(0) : nullptr;
    LOCATION* where = self ? self->get_location() : nullptr;
    return where ? where->get_id() : -1;
}

const AssetClass* asset() { return gamer ? gamer->asset_class() : nullptr; }

int count_of(int n) { return std::clamp(n, 0, 16); }

int component_condition(int c) { return gamer->components[c].condition; }

// The crew's report on the carrier's systems (radio channel 1).
void report(const char* key, const char* voice, int lifetime_ms) {
    radio_message_post(1, msgtree_lookup(key), voice, nullptr, lifetime_ms, 15, 4);
}

bool towing(const craft_record& c) { return head_resolve(c.tow_target) != nullptr; }

// A divisor from a value the upgrades compute; a value below 1 (an engine
// at level 0 with condition 0) counts as 1 instead of dividing by zero.
int divisor(int value) { return value < 1 ? 1 : value; }

dynamic* as_dynamic(object_head* h) {
    return h && (h->flags & object_is_dynamic) ? static_cast<dynamic*>(static_cast<object_core*>(h)) : nullptr;
}

// The first object of the carrier's region that it treats as hostile and
// that is neither carried inside another object nor derelict.
bool hostile_in_region(craft_record& c) {
    region* r = region_from_handle(c.region);
    if (!r) return false;
    for (object_head* h = head_resolve(r->objects); h; h = head_resolve(h->next)) {
        dynamic* d = as_dynamic(h);
        if (!d || d == &c || d->derelict || (d->state_bits & state_docked)) continue;
        if (c.is_enemy(d, false)) return true;
    }
    return false;
}

void launch_stolen(int status_slot_base, int location_base, bool support, int count, bool& taken) {
    for (int i = 0; i < count; ++i) {
        const int16_t status = support ? gamer->sc[i].status : gamer->fc[i].status;
        craft_record* record = craft_record_at(status_slot_base + i);
        if (status != craft_stolen || !record || record->slot_state != slot_aboard) continue;
        record->slot_state = slot_stolen;
        if (support) {
            launch_support_craft(i);
        } else {
            launch_fighter(i);
        }
        if (player_location_id() == location_base + i) taken = true;
    }
}

}  // namespace

// The world restart needs the same translation below the game: one rule.
int slot_group(int slot) { return restart_slot_group(slot); }

int slot_index_in_group(int slot) { return restart_slot_index(slot); }

void set_screen(int screen, const char* message, int return_to) {
    std::snprintf(screen_message, sizeof screen_message, "%s", message ? message : "");
    active_screen = int16_t(screen);
    return_screen = int16_t(return_to);
}

void sync_fighter_charges() {
    if (!campaign_ready()) return;
    if (gamer->person(0) && gamer->person(0)->get_location()) player_location_before = player_location_id();
    const AssetClass* a = asset();
    const int fighters = a ? count_of(a->fc_count()) : 0;
    for (int i = 0; i < fighters; ++i) {
        const craft_record* record = craft_record_at(i + 1);
        if (record && record->slot_state != slot_aboard)
            gamer->fc[i].reactor_charge = int16_t(record->power_store / 1000000);
    }
}

void zrf_elapse_time() {
    if (!campaign_ready()) return;
    craft_record* c = carrier_record();
    // 1. A long cloak contaminates a deck now and then.
    if (c && c->cloak_heat > buildup_warn_high && crt::rand() % 20 == 0) {
        for (int deck : {1, 2, 0, 3}) {
            if (!gamer->deck_contaminated(deck)) {
                gamer->contaminate_deck(deck);
                break;
            }
        }
    }
    // 2. The minutes that piled up: one call per 12 s of game time, at least one.
    const int pending = std::max<int>(gamer->skip_minutes, 0);
    const int calls = std::min(muldiv_sat(pending, 60000, 12000), INT32_MAX - 1) + 1;
    minute_counter += pending;
    gamer->skip_minutes = 0;
    // 3.
    script_on_region_clear();
    // 4. Deployed drones whose object is in space, derelict or inactive are
    // offline while the minutes pass.
    bool marked[craft_drone_slots] = {};
    for (int d = 0; c && d < craft_drone_slots; ++d) {
        if (gamer->drones[d].status != craft_deployed) continue;
        const dynamic* object = as_dynamic(head_resolve(c->drones[d]));
        if (!object) continue;
        if (object->in_space() || object->derelict || !(object->life & life_active)) {
            marked[d] = true;
            gamer->drones[d].status = craft_offline;
        }
    }
    // 5.-7.
    bool carrier_lost = false;
    for (int i = 0; i < calls && gamer; ++i)
        if (gamer->elapse_minute() == 5) carrier_lost = true;
    if (!gamer) return;
    for (int d = 0; d < craft_drone_slots; ++d)
        if (marked[d] && gamer->drones[d].status == craft_offline) gamer->drones[d].status = craft_deployed;
    if (carrier_lost) carrier_destroyed();
    // 8. Back on the bridge.
    const int now_at = player_location_id();
    if (now_at == 3 && player_location_before != 3) {
        const std::string name(gamer->name, strnlen(gamer->name, sizeof gamer->name));
        char text[160];
        std::snprintf(text, sizeof text, "%s %s", name.c_str(), msgtree_lookup("MAINLOOP_CMDR_ONSTATION"));
        radio_message_post(0, text, "BEEP01.WAV", nullptr, 500, 15, 4);
    }
    // 9. Stolen craft leave; the player goes with one he stands in.
    const AssetClass* a = asset();
    bool taken = false;
    launch_stolen(17, 75, true, a ? count_of(a->sc_count()) : 0, taken);
    launch_stolen(1, 59, false, a ? count_of(a->fc_count()) : 0, taken);
    // 10.
    if (taken) {
        set_screen(screen_commlink, "S", screen_3d_view);
        gamer->status = 4;
        if (!network_client && in_game && gamer->mode != 2) save_profile();
    }
}

void after_elapse_time() {
    if (!campaign_ready()) return;
    if (log_level > 1) log_printf("after elapse_time, gamer->status is %d\n", int(gamer->status));
    for (int slot = 0; slot <= 48; ++slot) {
        craft_record* record = craft_record_at(slot);
        if (record && record->slot_state == slot_in_space) record->build_store_list();
    }
    craft_record* c = carrier_record();
    if (c && c->slot_state != slot_aboard) {
        const uint8_t* level = gamer->upgrade_levels;
        // The upgrade values: the power value in `upgrade_b`, the engine value in `upgrade_a`.
        c->upgrade_b = int16_t(gamer->power_output() + level[0] * 100);
        c->upgrade_a = int16_t(level[1] * 100 + component_condition(comp_engine));
        const objdef* def = c->definition();
        const int hull_base = def ? def->hull_base : 0;
        const int shield_base = def ? def->shield_base : 0;
        const int hull_max = muldiv_sat(hull_base, level[2] + 2, 2);
        if (hull_max != c->armour_max) {
            c->armour_max = hull_max;
            gamer->components[comp_hull].condition = 100;
            c->armour = hull_max;
        }
        c->armour = muldiv_sat(component_condition(comp_hull), c->armour_max, 100);
        const int shield_max = level[3] == 4 ? 5000 : muldiv_sat(shield_base, level[3] + 2, 2);
        if (shield_max != c->shield_max) {
            c->shield_max = shield_max;
            c->shield = shield_max;
        }
    }
    // The capture notice, once per capture.
    if (gamer->status != 1) {
        capture_notice_minute = 0;
    } else if (capture_notice_minute == 0) {
        set_screen(screen_commlink, "M", screen_3d_view);
        capture_notice_minute = gamer->clock_minutes + 1;
    }
}

void campaign_step() {
    sync_fighter_charges();
    zrf_elapse_time();
    after_elapse_time();
}

void carrier_voice_28() {
    craft_record* c = carrier_record();
    if (c && player_craft == c && c->stores_empty(true, true)) sound_queue_voice("ZRV28.WAV", 60000);
}

void carrier_systems_tick() {
    craft_record* c = carrier_record();
    if (!c || !gamer || c->slot_state != slot_in_space) return;
    // 1. The tractor needs its power.
    if (towing(*c) && gamer->system_power(power_tractor) < 5) {
        c->release_tow();
        report("ZRV96PCE", "ZRV96PCE.WAV", 1000);
    }
    // 2. Cloak energy: each cloak cell keeps the cloak on for a while (not
    // while a jump transit carries the carrier).
    const bool cloaked = c->cloak_state == cloak_engaging || c->cloak_state == cloak_on;
    if (!c->transit && cloaked) {
        if (gamer->system_power(power_cloak) > 9) {
            c->cloak_energy -= tick_ms;
            if (c->cloak_energy < 0) {
                if (gamer->get_item_count(cloak_cell_item) > 0) {
                    gamer->change_item_count(cloak_cell_item, -1);
                    c->cloak_energy += c->cloak_system_ready() ? 24000 : 6000;
                } else {
                    report("ZRV97CCE", "ZRV97CCE.WAV", 500);
                    c->cloak_off();
                }
            }
        } else {
            c->cloak_off();
            report("ZRV96PCE", "ZRV96PCE.WAV", 1000);
        }
    }
    // 3. The build-up rises while cloaked and falls off as the cloaking
    // system vents it.
    const int before = c->cloak_heat;
    if (cloaked) {
        c->cloak_heat = before > buildup_max - tick_ms ? buildup_max : before + tick_ms;
        if ((before <= buildup_warn_high && c->cloak_heat > buildup_warn_high) ||
            (before <= buildup_warn_low && c->cloak_heat > buildup_warn_low))
            sound_queue_voice("ZRV15.WAV", 1000);
    } else {
        c->cloak_heat -= 2 * tick_ms * component_condition(comp_cloak) / 300 + 1;
    }
    const int heat = c->cloak_heat;
    c->cloak_heat = std::clamp(heat, 0, buildup_max);
    // 4. Fuel, burnt by the speed the carrier is asked for (its throttle's
    // requested speed), not by the speed change of the frame that the
    // record's `speed` holds for the craft the player flies.
    if (c->current_speed != 0) {
        const int demand = c->current_speed;
        const int per = gamer->get_item_count(fuel_saver_item) > 0 ? 6000000 : 1000000;
        c->fuel -= muldiv_sat(demand, tick_ms, per) + 1;
        // "All stop" is the craft's shields-down action: the shields drop
        // without their component or power.
        if (component_condition(comp_shield) == 0 || gamer->system_power(power_shields) == 0) c->shields_down();
    }
    if (c->fuel < 1) {
        c->fuel = 0;
        if (gamer->get_item_count(fuel_cell_item) > 0) {
            c->fuel += 5000;
            gamer->change_item_count(fuel_cell_item, -1);
        } else if (c->current_speed != 0) {
            report("ZRV97BCE", "ZRV97BCE.WAV", 500);
            c->shields_down();
        }
    }
    // 5. Reactor energy.
    if (c->power_store < 0) {
        if (gamer->get_item_count(energy_cell_item) > 0) {
            c->power_store += 10000;
            gamer->change_item_count(energy_cell_item, -1);
        } else {
            report("ZRV97ACE", "ZRV97ACE.WAV", 500);
            c->reactor_stop();
            c->release_tow();
            c->engines_stop();
            c->power_store = 0;
        }
    } else if (c->reactor_on) {
        const int n = std::clamp(2 * gamer->system_power(power_engines), 0, 20);
        if (n < 10) c->engines_stop();
        const int engine_value = divisor(c->upgrade_a);
        const int power_value = divisor(c->upgrade_b);
        const int tow_load = towing(*c) ? 25 : 0;
        c->power_store -= n * tick_ms / engine_value + n * tick_ms / power_value + tow_load * tick_ms / power_value;
    }
}

void red_alert_klaxon() {
    klaxon_timer_ms += tick_ms;
    if (klaxon_timer_ms < 1000) return;
    if (klaxon_repeats > 0) {
        --klaxon_repeats;
        sound_queue_voice("KLAXXON.WAV", 500);
        klaxon_timer_ms = 1000;
        return;
    }
    craft_record* c = carrier_record();
    if (klaxon_timer_ms <= 2400 || !c || c->slot_state == slot_aboard) return;
    const bool seen = hostile_in_region(*c);
    klaxon_timer_ms = 0;
    if (seen && !c->alarm_state) {
        klaxon_repeats = 3;
        klaxon_timer_ms = 1000;
    }
    c->alarm_state = seen ? 1 : 0;
}

void campaign_reset() {
    player_location_before = -1;
    klaxon_timer_ms = 0;
    klaxon_repeats = 0;
    capture_notice_minute = 0;
}
